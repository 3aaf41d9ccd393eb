<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>BatchCtrl</name>
    <message><source>Batch File (*.bat)</source><translation>バッチファイル (*.bat)</translation></message>
    <message><source>Any Files (* *.*)</source><translation>すべてのファイル (* *.*)</translation></message>
    <message><source>Save Batch File</source><translation>バッチファイル保存</translation></message>
    <message><source>Load Batch File</source><translation>バッチファイル読込</translation></message>
</context>
</TS>
