<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Tavrinel</name>
    <message>
        <location filename="../../forms/Tavrinel.ui" line="9"/>
        <source>XAFS</source>
        <translation>XAFS スペクトル</translation>
    </message>
    <message>
        <location filename="../../forms/Tavrinel.ui" line="66"/>
        <source>Normalized</source>
        <translation>規格化</translation>
    </message>
    <message>
        <location filename="../../forms/Tavrinel.ui" line="72"/>
        <source>E. Correct</source>
        <translation>E補正</translation>
    </message>
    <message>
        <location filename="../../forms/Tavrinel.ui" line="86"/>
        <source>Raw</source>
        <translation>生値</translation>
    </message>
    <message>
        <location filename="../../forms/Tavrinel.ui" line="92"/>
        <source>FFT</source>
        <translation>FFT</translation>
    </message>
    <message>
        <location filename="../../forms/Tavrinel.ui" line="98"/>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <location filename="../../forms/Tavrinel.ui" line="104"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Reset X Axis Scale&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;X軸の範囲を元に戻す&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location filename="../../forms/Tavrinel.ui" line="105"/>
        <source>S.R.</source>
        <translation>全域</translation>
    </message>
    <message>
        <location filename="../../forms/Tavrinel.ui" line="112"/>
        <source>TextLabel</source>
        <translation>テキスト</translation>
    </message>
</context>
</TS>
