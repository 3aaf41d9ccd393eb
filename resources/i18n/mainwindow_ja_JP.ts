<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Body</name>
    <message><source>Dark Image</source><translation>ダーク画像</translation></message>
    <message><source>BG Spectrum</source><translation>バックグラウンドスペクトル</translation></message>
    <message><source>I1 Images</source><translation>I1 画像</translation></message>
    <message><source>I0 Images</source><translation>I0 画像</translation></message>
    <message><source>Save Energy Shift Map</source><translation>エネルギーシフトマップ保存</translation></message>
    <message><source>Load Energy Shift Map</source><translation>エネルギーシフトマップ読込</translation></message>
</context>
</TS>
