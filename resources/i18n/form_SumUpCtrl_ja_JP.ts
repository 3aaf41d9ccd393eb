<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>SumUpCtrl</name>
    <message><source>Sum Up Control</source><translation>積算制御</translation></message>
    <message><source>Sum Up Img No. From:</source><translation>積算画像番号 開始:</translation></message>
    <message><source>To:</source><translation>終了:</translation></message>
    <message><source>Add</source><translation>追加</translation></message>
    <message><source>Del</source><translation>削除</translation></message>
</context>
</TS>
