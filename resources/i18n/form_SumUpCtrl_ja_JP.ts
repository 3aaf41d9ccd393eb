<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>SumUpCtrl</name>
    <message>
        <location filename="../../forms/SumUpCtrl.ui" line="9"/>
        <source>Sum Up Control</source>
        <translation>積算制御</translation>
    </message>
    <message>
        <location filename="../../forms/SumUpCtrl.ui" line="20"/>
        <source>Sum Up Img No. From:</source>
        <translation>積算画像番号 開始:</translation>
    </message>
    <message>
        <location filename="../../forms/SumUpCtrl.ui" line="31"/>
        <source>To:</source>
        <translation>終了:</translation>
    </message>
    <message>
        <location filename="../../forms/SumUpCtrl.ui" line="43"/>
        <source>Add</source>
        <translation>追加</translation>
    </message>
    <message>
        <location filename="../../forms/SumUpCtrl.ui" line="52"/>
        <source>Del</source>
        <translation>削除</translation>
    </message>
</context>
</TS>
