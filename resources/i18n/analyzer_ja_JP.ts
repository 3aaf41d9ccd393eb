<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Analyzer</name>
    <message><source>Analyzing Spectrum</source><translation>解析中のスペクトル</translation></message>
    <message><source>Select Ref%1</source><translation>参照%1を選択</translation></message>
    <message><source>Energy Shift Map 1</source><translation>エネルギーシフトマップ1</translation></message>
    <message><source>Energy Shift Map 2</source><translation>エネルギーシフトマップ2</translation></message>
    <message><source>Reference Spectrum %1</source><translation>参照スペクトル%1</translation></message>
</context>
</TS>
