<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>VolumeGather</name>
    <message>
        <source>The map %1/%2 has no usable size (%3 x %4) : %5</source>
        <translation>マップ %1/%2 のサイズは使えません (%3 x %4) : %5</translation>
    </message>
    <message>
        <source>The map %1/%2 is %3 x %4 in %5 but %6 x %7 in %8</source>
        <translation>マップ %1/%2 は %5 では %3 x %4 ですが、%8 では %6 x %7 です</translation>
    </message>
    <message>
        <source>Can&apos;t read %1 : %2</source>
        <translation>%1 を読めません : %2</translation>
    </message>
    <message>
        <source>attribute failed_slices : %1</source>
        <translation>属性 failed_slices : %1</translation>
    </message>
    <message>
        <source>Can&apos;t copy the entry %1 of %2 : %3</source>
        <translation>%2 のエントリー %1 をコピーできません : %3</translation>
    </message>
    <message>
        <source>Can&apos;t copy %1/%2 of %3 : %4</source>
        <translation>%3 の %1/%2 をコピーできません : %4</translation>
    </message>
    <message>
        <source>Can&apos;t copy the map %1 of %2 : %3</source>
        <translation>%2 のマップ %1 をコピーできません : %3</translation>
    </message>
    <message>
        <source>Can&apos;t open %1 : %2</source>
        <translation>%1 を開けません : %2</translation>
    </message>
    <message>
        <source>Can&apos;t read the map %1/%2 of %3 : %4</source>
        <translation>%3 のマップ %1/%2 を読めません : %4</translation>
    </message>
    <message>
        <source>Can&apos;t write the map %1/%2 : %3</source>
        <translation>マップ %1/%2 を書き込めません : %3</translation>
    </message>
    <message>
        <source>Slice %1 is listed twice for %2</source>
        <translation>%2 のためにスライス %1 が二度挙げられています</translation>
    </message>
    <message>
        <source>Can&apos;t write %1 : %2</source>
        <translation>%1 を書き込めません : %2</translation>
    </message>
    <message>
        <source>None of the %1 slices has a results file to gather into %2</source>
        <translation>%1 枚のスライスのどれにも %2 にまとめる結果ファイルがありません</translation>
    </message>
</context>
</TS>
