<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Failure</name>
    <message>
        <location filename="../../spectrum/ElementTable.cpp" line="254"/>
        <source>Victoreen table %1: line %2 has %3 fields, %4 needed; skipped</source>
        <translation>Victoreen 表 %1: %2 行目の項目数は %3 で、%4 必要なため読み飛ばしました</translation>
    </message>
    <message>
        <location filename="../../spectrum/ElementTable.cpp" line="261"/>
        <source>Victoreen table %1: more than %2 entries, the rest from line %3 on is ignored</source>
        <translation>Victoreen 表 %1: 項目が %2 を超えるため、%3 行目以降は無視します</translation>
    </message>
    <message>
        <location filename="../../spectrum/LeastSquare.cpp" line="100"/>
        <source>LeastSquare:: needs at least two coefficients, has  %1</source>
        <translation>LeastSquare:: 係数は 2 個以上必要ですが、%1 個です</translation>
    </message>
    <message>
        <location filename="../../spectrum/LeastSquare.cpp" line="105"/>
        <source>LeastSquare:: bad column  %1 %2</source>
        <translation>LeastSquare:: 列の指定が正しくありません: %1 %2</translation>
    </message>
    <message>
        <location filename="../../spectrum/XafsSpectrumFile.cpp" line="49"/>
        <source>More than %1 points, file refused: %2</source>
        <translation>点の数が %1 を超えるため、ファイルを読み込みません: %2</translation>
    </message>
    <message>
        <location filename="../../spectrum/XafsSpectrumFile.cpp" line="72"/>
        <source>Skipped %1 point(s) with a value that is not finite, the first on line %2 of %3</source>
        <translation>有限でない値の点を %1 個読み飛ばしました (最初は %3 の %2 行目)</translation>
    </message>
    <message>
        <location filename="../../spectrum/XafsSpectrumFile.cpp" line="126"/>
        <source>No data point in file :  %1</source>
        <translation>ファイルにデータ点がありません: %1</translation>
    </message>
    <message>
        <location filename="../../spectrum/XafsSpectrumFile.cpp" line="218"/>
        <source>No data line in 9809 file :  %1</source>
        <translation>9809 ファイルにデータ行がありません: %1</translation>
    </message>
</context>
</TS>
