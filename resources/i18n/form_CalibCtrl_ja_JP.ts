<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>CalibCtrl</name>
    <message><source>Calibration</source><translation>エネルギー校正</translation></message>
    <message><source>Exec Calib.</source><translation>校正実行</translation></message>
    <message><source>dMidx</source><translation>dMidx</translation></message>
    <message><source>inner P.</source><translation>内積</translation></message>
    <message><source>Save</source><translation>保存</translation></message>
    <message><source>Load</source><translation>読込</translation></message>
    <message><source>Delta Energy [eV]</source><translation>エネルギー差 [eV]</translation></message>
    <message><source>Min.</source><translation>最小</translation></message>
    <message><source>Max.</source><translation>最大</translation></message>
    <message><source>Avr.</source><translation>平均</translation></message>
    <message><source>sigma</source><translation>σ</translation></message>
    <message><source>Std. :</source><translation>標準 :</translation></message>
    <message><source>Target :</source><translation>対象 :</translation></message>
    <message><source>Simple</source><translation>直線</translation></message>
    <message><source>Victreen</source><translation>ビクトリーン</translation></message>
    <message><source>Clear Map</source><translation>マップ消去</translation></message>
    <message><source>Select Std.</source><translation>標準を選択</translation></message>
</context>
</TS>
