<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Tavrinel</name>
    <message><source>XAFS</source><translation>XAFS スペクトル</translation></message>
    <message><source>Normalized</source><translation>規格化</translation></message>
    <message><source>E. Correct</source><translation>E補正</translation></message>
    <message><source>Raw</source><translation>生値</translation></message>
    <message><source>FFT</source><translation>FFT</translation></message>
    <message><source>Save</source><translation>保存</translation></message>
    <message><source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Reset X Axis Scale&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source><translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;X軸の範囲を元に戻す&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation></message>
    <message><source>S.R.</source><translation>全域</translation></message>
    <message><source>TextLabel</source><translation>テキスト</translation></message>
</context>
</TS>
