<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>EngOfFilesSetup</name>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="9"/>
        <source>Frame</source>
        <translation>フレーム</translation>
    </message>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="19"/>
        <source>Energy Cal. from File Name</source>
        <translation>ファイル名からエネルギーを算出</translation>
    </message>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="33"/>
        <source>Pattern</source>
        <translation>パターン</translation>
    </message>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="44"/>
        <source>Factor</source>
        <translation>係数</translation>
    </message>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="56"/>
        <source>{Reg. Exp]</source>
        <translation>{正規表現]</translation>
    </message>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="82"/>
        <source>Energy Cal. from File No.</source>
        <translation>ファイル番号からエネルギーを算出</translation>
    </message>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="100"/>
        <source>Sel. Unit</source>
        <translation>単位選択</translation>
    </message>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="105"/>
        <source>eV</source>
        <translation>eV</translation>
    </message>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="106"/>
        <source>keV</source>
        <translation>keV</translation>
    </message>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="107"/>
        <source>deg</source>
        <translation>度</translation>
    </message>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="118"/>
        <source>Even in</source>
        <translation>等間隔:</translation>
    </message>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="123"/>
        <source>Energy</source>
        <translation>エネルギー</translation>
    </message>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="128"/>
        <source>Angle</source>
        <translation>角度</translation>
    </message>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="144"/>
        <source>Start</source>
        <translation>開始</translation>
    </message>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="150"/>
        <source>Delta</source>
        <translation>刻み</translation>
    </message>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="156"/>
        <source>End</source>
        <translation>終了</translation>
    </message>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="162"/>
        <source>Num</source>
        <translation>点数</translation>
    </message>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="202"/>
        <source>Energy Cal. from Ref. File</source>
        <translation>参照ファイルからエネルギーを算出</translation>
    </message>
    <message>
        <location filename="../../forms/EOFSetup.ui" line="221"/>
        <source>Sel.</source>
        <translation>選択</translation>
    </message>
</context>
</TS>
