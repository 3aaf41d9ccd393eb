<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>ImgProc</name>
    <message>
        <location filename="../../forms/ImgProc.ui" line="9"/>
        <source>Image Processor</source>
        <translation>画像処理</translation>
    </message>
    <message>
        <location filename="../../forms/ImgProc.ui" line="19"/>
        <source>Edge Detect</source>
        <translation>エッジ検出</translation>
    </message>
    <message>
        <location filename="../../forms/ImgProc.ui" line="25"/>
        <source>Binary</source>
        <translation>二値化</translation>
    </message>
    <message>
        <location filename="../../forms/ImgProc.ui" line="31"/>
        <source>Th.</source>
        <translation>閾値</translation>
    </message>
    <message>
        <location filename="../../forms/ImgProc.ui" line="43"/>
        <source>Min</source>
        <translation>最小</translation>
    </message>
    <message>
        <location filename="../../forms/ImgProc.ui" line="65"/>
        <source>Max</source>
        <translation>最大</translation>
    </message>
    <message>
        <location filename="../../forms/ImgProc.ui" line="79"/>
        <source>Set Ref.</source>
        <translation>参照設定</translation>
    </message>
    <message>
        <location filename="../../forms/ImgProc.ui" line="102"/>
        <source>Comp.</source>
        <translation>比較</translation>
    </message>
    <message>
        <location filename="../../forms/ImgProc.ui" line="108"/>
        <source>S.P.</source>
        <translation>一致度</translation>
    </message>
    <message>
        <location filename="../../forms/ImgProc.ui" line="122"/>
        <source>Shift X:</source>
        <translation>補正 X:</translation>
    </message>
    <message>
        <location filename="../../forms/ImgProc.ui" line="146"/>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
    <message>
        <location filename="../../forms/ImgProc.ui" line="185"/>
        <source>Auto Shift</source>
        <translation>自動補正</translation>
    </message>
    <message>
        <location filename="../../forms/ImgProc.ui" line="191"/>
        <source>Set Shift</source>
        <translation>補正適用</translation>
    </message>
    <message>
        <location filename="../../forms/ImgProc.ui" line="196"/>
        <source>A. A. Shift</source>
        <translation>常時自動補正</translation>
    </message>
    <message>
        <location filename="../../forms/ImgProc.ui" line="202"/>
        <source>A. Set Shift</source>
        <translation>補正自動適用</translation>
    </message>
    <message>
        <location filename="../../forms/ImgProc.ui" line="208"/>
        <source>Clear All Shifts</source>
        <translation>全補正解除</translation>
    </message>
</context>
</TS>
