<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>XafsFileSelect</name>
    <message>
        <location filename="../../forms/XafsFileSelect.ui" line="9"/>
        <source>XAFS File Select</source>
        <translation>XAFSファイル選択</translation>
    </message>
    <message>
        <location filename="../../forms/XafsFileSelect.ui" line="34"/>
        <source>Select</source>
        <translation>選択</translation>
    </message>
    <message>
        <location filename="../../forms/XafsFileSelect.ui" line="43"/>
        <source>Clear</source>
        <translation>消去</translation>
    </message>
</context>
</TS>
