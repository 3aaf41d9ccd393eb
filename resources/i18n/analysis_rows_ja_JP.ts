<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>EShiftMapDialog</name>
    <message><source>Energy Distribution Map File (*.emp)</source><translation>エネルギーシフトマップファイル (*.emp)</translation></message>
    <message><source>Any Files (* *.*)</source><translation>すべてのファイル (* *.*)</translation></message>
</context>
</TS>
