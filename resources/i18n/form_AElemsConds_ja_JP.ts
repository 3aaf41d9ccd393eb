<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>AElemsConds</name>
    <message>
        <location filename="../../forms/AElemsConds.ui" line="9"/>
        <source>Analyze Elems Conditions</source>
        <translation>元素解析条件</translation>
    </message>
    <message>
        <location filename="../../forms/AElemsConds.ui" line="14"/>
        <source>BG Values : </source>
        <translation>バックグラウンド値 : </translation>
    </message>
    <message>
        <location filename="../../forms/AElemsConds.ui" line="19"/>
        <source>dmut</source>
        <translation>dmut</translation>
    </message>
    <message>
        <location filename="../../forms/AElemsConds.ui" line="30"/>
        <source>dmut-Ratio</source>
        <translation>dmut 比率</translation>
    </message>
    <message>
        <location filename="../../forms/AElemsConds.ui" line="41"/>
        <source>dE</source>
        <translation>dE</translation>
    </message>
    <message>
        <location filename="../../forms/AElemsConds.ui" line="52"/>
        <source>ROI</source>
        <translation>ROI</translation>
    </message>
    <message>
        <location filename="../../forms/AElemsConds.ui" line="63"/>
        <source>NROI</source>
        <translation>NROI</translation>
    </message>
</context>
</TS>
