<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>SelectDataFiles</name>
    <message><source>SelectDataFiles</source><translation>データファイル選択</translation></message>
    <message><source>Data Select</source><translation>データ選択</translation></message>
    <message><source>New</source><translation>新規</translation></message>
    <message><source>Add</source><translation>追加</translation></message>
    <message><source>Cut F.</source><translation>先頭除外</translation></message>
    <message><source>Skip</source><translation>間引き</translation></message>
    <message><source>Cut L.</source><translation>末尾除外</translation></message>
    <message><source>Show Latest</source><translation>最新を表示</translation></message>
    <message><source>Clear</source><translation>消去</translation></message>
    <message><source>Eng.</source><translation>エネルギー</translation></message>
    <message><source>Setup</source><translation>設定</translation></message>
    <message><source>Ign. &apos;Live&apos;</source><translation>&apos;Live&apos;を除外</translation></message>
</context>
</TS>
