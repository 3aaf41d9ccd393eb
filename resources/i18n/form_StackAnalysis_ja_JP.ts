<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>StackAnalysis</name>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="14"/>
        <source>Stack Analysis</source>
        <translation>スタック解析</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="20"/>
        <source>Principal components</source>
        <translation>主成分</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="26"/>
        <source>All energies</source>
        <translation>全エネルギー</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="36"/>
        <source>From (eV)</source>
        <translation>開始 (eV)</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="56"/>
        <source>To (eV)</source>
        <translation>終了 (eV)</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="76"/>
        <source>Values</source>
        <translation>値</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="84"/>
        <source>As they are</source>
        <translation>そのまま</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="89"/>
        <source>Normalised</source>
        <translation>規格化</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="97"/>
        <source>Mean-centred</source>
        <translation>平均を差し引く</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="106"/>
        <source>Score maps (K)</source>
        <translation>スコアマップ数 (K)</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="128"/>
        <source>A loaded energy-shift map is not applied.</source>
        <translation>読み込んだエネルギーシフトマップは適用されません。</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="137"/>
        <source>Find Components</source>
        <translation>主成分を求める</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="151"/>
        <location filename="../../forms/StackAnalysis.ui" line="332"/>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="161"/>
        <source>Save Table...</source>
        <translation>表を保存...</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="185"/>
        <source>Components (S)</source>
        <translation>成分数 (S)</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="234"/>
        <source>Clusters</source>
        <translation>クラスター</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="240"/>
        <source>Clusters (k)</source>
        <translation>クラスター数 (k)</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="260"/>
        <source>Seed</source>
        <translation>シード</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="280"/>
        <source>Weight exponent γ</source>
        <translation>重み指数 γ</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="306"/>
        <source>Drop the first component (reduce thickness effects)</source>
        <translation>第 1 成分を除く (厚さの影響を減らす)</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="315"/>
        <source>Find Clusters</source>
        <translation>クラスターを求める</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="363"/>
        <source>Save Spectra...</source>
        <translation>スペクトルを保存...</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="373"/>
        <source>Use as references</source>
        <translation>参照として使う</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="388"/>
        <source>Image view</source>
        <translation>画像表示</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="394"/>
        <source>Score map</source>
        <translation>スコアマップ</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="417"/>
        <source>Cluster map</source>
        <translation>クラスターマップ</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="424"/>
        <source>Error map</source>
        <translation>誤差マップ</translation>
    </message>
    <message>
        <location filename="../../forms/StackAnalysis.ui" line="438"/>
        <source>Show</source>
        <translation>表示</translation>
    </message>
</context>
</TS>
