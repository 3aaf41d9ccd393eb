<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>CalibCtrl</name>
    <message>
        <location filename="../../forms/CalibCtrl.ui" line="9"/>
        <source>Calibration</source>
        <translation>エネルギー校正</translation>
    </message>
    <message>
        <location filename="../../forms/CalibCtrl.ui" line="24"/>
        <source>Exec Calib.</source>
        <translation>校正実行</translation>
    </message>
    <message>
        <location filename="../../forms/CalibCtrl.ui" line="29"/>
        <source>dMidx</source>
        <translation>dMidx</translation>
    </message>
    <message>
        <location filename="../../forms/CalibCtrl.ui" line="35"/>
        <source>inner P.</source>
        <translation>内積</translation>
    </message>
    <message>
        <location filename="../../forms/CalibCtrl.ui" line="55"/>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <location filename="../../forms/CalibCtrl.ui" line="60"/>
        <source>Load</source>
        <translation>読込</translation>
    </message>
    <message>
        <location filename="../../forms/CalibCtrl.ui" line="77"/>
        <source>Delta Energy [eV]</source>
        <translation>エネルギー差 [eV]</translation>
    </message>
    <message>
        <location filename="../../forms/CalibCtrl.ui" line="82"/>
        <source>Min.</source>
        <translation>最小</translation>
    </message>
    <message>
        <location filename="../../forms/CalibCtrl.ui" line="95"/>
        <source>Max.</source>
        <translation>最大</translation>
    </message>
    <message>
        <location filename="../../forms/CalibCtrl.ui" line="108"/>
        <source>Avr.</source>
        <translation>平均</translation>
    </message>
    <message>
        <location filename="../../forms/CalibCtrl.ui" line="121"/>
        <source>sigma</source>
        <translation>σ</translation>
    </message>
    <message>
        <location filename="../../forms/CalibCtrl.ui" line="146"/>
        <source>Std. :</source>
        <translation>標準 :</translation>
    </message>
    <message>
        <location filename="../../forms/CalibCtrl.ui" line="168"/>
        <source>Target :</source>
        <translation>対象 :</translation>
    </message>
    <message>
        <location filename="../../forms/CalibCtrl.ui" line="154"/>
        <location filename="../../forms/CalibCtrl.ui" line="176"/>
        <source>Simple</source>
        <translation>直線</translation>
    </message>
    <message>
        <location filename="../../forms/CalibCtrl.ui" line="160"/>
        <location filename="../../forms/CalibCtrl.ui" line="182"/>
        <source>Victreen</source>
        <translation>ビクトリーン</translation>
    </message>
    <message>
        <location filename="../../forms/CalibCtrl.ui" line="196"/>
        <source>Clear Map</source>
        <translation>マップ消去</translation>
    </message>
</context>
</TS>
