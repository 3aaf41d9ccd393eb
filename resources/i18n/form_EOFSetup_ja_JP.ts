<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>EngOfFilesSetup</name>
    <message><source>Frame</source><translation>フレーム</translation></message>
    <message><source>Energy Cal. from File Name</source><translation>ファイル名からエネルギーを算出</translation></message>
    <message><source>Pattern</source><translation>パターン</translation></message>
    <message><source>Factor</source><translation>係数</translation></message>
    <message><source>{Reg. Exp]</source><translation>{正規表現]</translation></message>
    <message><source>Energy Cal. from File No.</source><translation>ファイル番号からエネルギーを算出</translation></message>
    <message><source>Sel. Unit</source><translation>単位選択</translation></message>
    <message><source>eV</source><translation>eV</translation></message>
    <message><source>keV</source><translation>keV</translation></message>
    <message><source>deg</source><translation>度</translation></message>
    <message><source>Even in</source><translation>等間隔:</translation></message>
    <message><source>Energy</source><translation>エネルギー</translation></message>
    <message><source>Angle</source><translation>角度</translation></message>
    <message><source>Start</source><translation>開始</translation></message>
    <message><source>Delta</source><translation>刻み</translation></message>
    <message><source>End</source><translation>終了</translation></message>
    <message><source>Num</source><translation>点数</translation></message>
    <message><source>Energy Cal. from Ref. File</source><translation>参照ファイルからエネルギーを算出</translation></message>
    <message><source>Sel.</source><translation>選択</translation></message>
</context>
</TS>
