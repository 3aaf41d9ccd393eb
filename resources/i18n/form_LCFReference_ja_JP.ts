<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>LCFReference</name>
    <message><source>LCFReference</source><translation>LCF参照</translation></message>
    <message><source>at</source><translation>位置</translation></message>
    <message><source>[eV]  </source><translation>[eV]  </translation></message>
    <message><source>  dE [eV]</source><translation>  dE [eV]</translation></message>
    <message><source>[%]  </source><translation>[%]  </translation></message>
    <message><source>mut</source><translation>mut</translation></message>
    <message><source>dMut</source><translation>dMut</translation></message>
    <message><source>Victreen</source><translation>ビクトリーン</translation></message>
</context>
</TS>
