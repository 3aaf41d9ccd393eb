<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Tavrinel</name>
    <message><source>Data File (*.dat)</source><translation>データファイル (*.dat)</translation></message>
    <message><source>Any Files (* *.*)</source><translation>すべてのファイル (* *.*)</translation></message>
    <message><source>dMut = %1, Edge %2 [eV],</source><translation>dMut = %1, 吸収端 %2 [eV],</translation></message>
    <message><source>dMut = %1, Edge %2 [eV], preVic %3 %4 %5 %6 postVic %7 %8 %9 %10</source><translation>dMut = %1, 吸収端 %2 [eV], preVic %3 %4 %5 %6 postVic %7 %8 %9 %10</translation></message>
    <message><source>Save Spectra</source><translation>スペクトル保存</translation></message>
</context>
</TS>
