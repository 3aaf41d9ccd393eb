<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>LCFReference</name>
    <message>
        <location filename="../../forms/LCFReference.ui" line="9"/>
        <source>LCFReference</source>
        <translation>LCF参照</translation>
    </message>
    <message>
        <location filename="../../forms/LCFReference.ui" line="19"/>
        <source>at</source>
        <translation>位置</translation>
    </message>
    <message>
        <location filename="../../forms/LCFReference.ui" line="31"/>
        <source>[eV]  </source>
        <translation>[eV]  </translation>
    </message>
    <message>
        <location filename="../../forms/LCFReference.ui" line="36"/>
        <source>  dE [eV]</source>
        <translation>  dE [eV]</translation>
    </message>
    <message>
        <location filename="../../forms/LCFReference.ui" line="48"/>
        <source>[%]  </source>
        <translation>[%]  </translation>
    </message>
    <message>
        <location filename="../../forms/LCFReference.ui" line="66"/>
        <source>mut</source>
        <translation>mut</translation>
    </message>
    <message>
        <location filename="../../forms/LCFReference.ui" line="71"/>
        <source>dMut</source>
        <translation>dMut</translation>
    </message>
    <message>
        <location filename="../../forms/LCFReference.ui" line="94"/>
        <source>Victreen</source>
        <translation>ビクトリーン</translation>
    </message>
</context>
</TS>
