<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>SelectImgDialog</name>
    <message><source>RVNQ Files, IMG Files, Tiff Files (*.dat *.img *.tif *.tiff)</source><translation>RVNQファイル, IMGファイル, Tiffファイル (*.dat *.img *.tif *.tiff)</translation></message>
    <message><source>Any Files (* *.*)</source><translation>すべてのファイル (* *.*)</translation></message>
    <message><source>Image Files</source><translation>画像ファイル</translation></message>
</context>
<context>
    <name>EOFSetup</name>
    <message><source>XAFS Data File (*.dat)</source><translation>XAFSデータファイル (*.dat)</translation></message>
    <message><source>Any Files (* *.*)</source><translation>すべてのファイル (* *.*)</translation></message>
    <message><source>Energy Reference File</source><translation>エネルギー参照ファイル</translation></message>
    <message><source>From the data file</source><translation>データファイルから</translation></message>
</context>
<context>
    <name>XafsFileSelect</name>
    <message><source>XAFS Data File (*.dat)</source><translation>XAFSデータファイル (*.dat)</translation></message>
    <message><source>Any Files (* *.*)</source><translation>すべてのファイル (* *.*)</translation></message>
    <message><source>XAFS Data File</source><translation>XAFSデータファイル</translation></message>
</context>
</TS>
