<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>BatchCtrl</name>
    <message>
        <location filename="../../forms/BatchCtrl.ui" line="9"/>
        <source>BatchCtrl</source>
        <translation>バッチ制御</translation>
    </message>
    <message>
        <location filename="../../forms/BatchCtrl.ui" line="20"/>
        <source>Batch Cmds</source>
        <translation>バッチコマンド</translation>
    </message>
    <message>
        <location filename="../../forms/BatchCtrl.ui" line="42"/>
        <source>Progress Log</source>
        <translation>進行ログ</translation>
    </message>
    <message>
        <location filename="../../forms/BatchCtrl.ui" line="65"/>
        <source>Load</source>
        <translation>読込</translation>
    </message>
    <message>
        <location filename="../../forms/BatchCtrl.ui" line="73"/>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <location filename="../../forms/BatchCtrl.ui" line="85"/>
        <source>Clear Log</source>
        <translation>ログ消去</translation>
    </message>
    <message>
        <location filename="../../forms/BatchCtrl.ui" line="93"/>
        <source>Clear</source>
        <translation>消去</translation>
    </message>
    <message>
        <location filename="../../forms/BatchCtrl.ui" line="98"/>
        <source>Exec.</source>
        <translation>実行</translation>
    </message>
    <message>
        <location filename="../../forms/BatchCtrl.ui" line="103"/>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
</context>
</TS>
