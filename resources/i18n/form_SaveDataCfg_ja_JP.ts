<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>SaveDataCfg</name>
    <message>
        <location filename="../../forms/SaveDataCfg.ui" line="9"/>
        <source>Save Data Configuration</source>
        <translation>データ保存設定</translation>
    </message>
    <message>
        <location filename="../../forms/SaveDataCfg.ui" line="22"/>
        <source>Save as Tiff</source>
        <translation>Tiffで保存</translation>
    </message>
    <message>
        <location filename="../../forms/SaveDataCfg.ui" line="28"/>
        <source>Save as Text data</source>
        <translation>テキストデータで保存</translation>
    </message>
    <message>
        <location filename="../../forms/SaveDataCfg.ui" line="33"/>
        <source>Save as Float Tiff</source>
        <translation>浮動小数点Tiffで保存</translation>
    </message>
    <message>
        <location filename="../../forms/SaveDataCfg.ui" line="56"/>
        <source>Fixed Scale</source>
        <translation>スケール固定</translation>
    </message>
    <message>
        <location filename="../../forms/SaveDataCfg.ui" line="62"/>
        <source>Min</source>
        <translation>最小</translation>
    </message>
    <message>
        <location filename="../../forms/SaveDataCfg.ui" line="73"/>
        <source>  Max</source>
        <translation>  最大</translation>
    </message>
    <message>
        <location filename="../../forms/SaveDataCfg.ui" line="89"/>
        <source>Save as Analyzed Area Size and Resolution</source>
        <translation>解析領域のサイズと分解能で保存</translation>
    </message>
    <message>
        <location filename="../../forms/SaveDataCfg.ui" line="118"/>
        <source>Comma Separated</source>
        <translation>カンマ区切り</translation>
    </message>
    <message>
        <location filename="../../forms/SaveDataCfg.ui" line="123"/>
        <source>Space Separated</source>
        <translation>スペース区切り</translation>
    </message>
    <message>
        <location filename="../../forms/SaveDataCfg.ui" line="139"/>
        <source>X Y Val : 1point/1line</source>
        <translation>X Y 値 : 1点/1行</translation>
    </message>
    <message>
        <location filename="../../forms/SaveDataCfg.ui" line="144"/>
        <source>Val1 Val2 Val3... : each Y line</source>
        <translation>値1 値2 値3... : Y毎に1行</translation>
    </message>
</context>
</TS>
