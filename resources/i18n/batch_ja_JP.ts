<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>BatchCtrl</name>
    <message>
        <location filename="../../batch/BatchCtrl.cpp" line="25"/>
        <source>Batch File (*.bat)</source>
        <translation>バッチファイル (*.bat)</translation>
    </message>
    <message>
        <location filename="../../batch/BatchCtrl.cpp" line="25"/>
        <source>Any Files (* *.*)</source>
        <translation>すべてのファイル (* *.*)</translation>
    </message>
    <message>
        <location filename="../../batch/BatchCtrl.cpp" line="37"/>
        <source>Save Batch File</source>
        <translation>バッチファイル保存</translation>
    </message>
    <message>
        <location filename="../../batch/BatchCtrl.cpp" line="38"/>
        <source>Load Batch File</source>
        <translation>バッチファイル読込</translation>
    </message>
    <message>
        <location filename="../../batch/BatchCtrl.cpp" line="131"/>
        <source>Can&apos;t open batch file : %1 (%2)</source>
        <translation>バッチファイル %1 を開けません (%2)</translation>
    </message>
</context>
</TS>
