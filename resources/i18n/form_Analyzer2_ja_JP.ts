<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Analyzer2</name>
    <message>
        <location filename="../../forms/Analyzer2.ui" line="9"/>
        <source>Analyzer2</source>
        <translation>アナライザ2</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer2.ui" line="23"/>
        <source>Collect Q Info</source>
        <translation>Q情報収集</translation>
    </message>
</context>
</TS>
