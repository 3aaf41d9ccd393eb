<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>SelectDataFiles</name>
    <message>
        <location filename="../../forms/SelectDataFiles.ui" line="9"/>
        <source>SelectDataFiles</source>
        <translation>データファイル選択</translation>
    </message>
    <message>
        <location filename="../../forms/SelectDataFiles.ui" line="19"/>
        <source>Data Select</source>
        <translation>データ選択</translation>
    </message>
    <message>
        <location filename="../../forms/SelectDataFiles.ui" line="24"/>
        <source>New</source>
        <translation>新規</translation>
    </message>
    <message>
        <location filename="../../forms/SelectDataFiles.ui" line="29"/>
        <source>Add</source>
        <translation>追加</translation>
    </message>
    <message>
        <location filename="../../forms/SelectDataFiles.ui" line="43"/>
        <source>Cut F.</source>
        <translation>先頭除外</translation>
    </message>
    <message>
        <location filename="../../forms/SelectDataFiles.ui" line="55"/>
        <source>Skip</source>
        <translation>間引き</translation>
    </message>
    <message>
        <location filename="../../forms/SelectDataFiles.ui" line="67"/>
        <source>Cut L.</source>
        <translation>末尾除外</translation>
    </message>
    <message>
        <location filename="../../forms/SelectDataFiles.ui" line="86"/>
        <source>Show Latest</source>
        <translation>最新を表示</translation>
    </message>
    <message>
        <location filename="../../forms/SelectDataFiles.ui" line="93"/>
        <source>Clear</source>
        <translation>消去</translation>
    </message>
    <message>
        <location filename="../../forms/SelectDataFiles.ui" line="104"/>
        <source>Eng.</source>
        <translation>エネルギー</translation>
    </message>
    <message>
        <location filename="../../forms/SelectDataFiles.ui" line="110"/>
        <source>Setup</source>
        <translation>設定</translation>
    </message>
    <message>
        <location filename="../../forms/SelectDataFiles.ui" line="115"/>
        <source>Ign. &apos;Live&apos;</source>
        <translation>&apos;Live&apos;を除外</translation>
    </message>
</context>
</TS>
