<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Body</name>
    <message><source>RVNQ Files, IMG Files, Tiff Files (*.dat *.img *.tif *.tiff)</source><translation>RVNQファイル, IMGファイル, Tiffファイル (*.dat *.img *.tif *.tiff)</translation></message>
    <message><source>Any Files (* *.*)</source><translation>すべてのファイル (* *.*)</translation></message>
    <message><source>Image File (*.png)</source><translation>画像ファイル (*.png)</translation></message>
    <message><source>XAFS Spectra (*.dat)</source><translation>XAFSスペクトル (*.dat)</translation></message>
    <message><source>HDF5 Stacks (*.h5 *.hdf5 *.nxs)</source><translation>HDF5スタック (*.h5 *.hdf5 *.nxs)</translation></message>
    <message><source>Stack Headers (*.hdr)</source><translation>スタックヘッダー (*.hdr)</translation></message>
    <message><source>I0 Spectra (*.xsp)</source><translation>I0スペクトル (*.xsp)</translation></message>
    <message><source>Tiff File (*.tif)</source><translation>Tiffファイル (*.tif)</translation></message>
    <message><source>Data File (*.dat)</source><translation>データファイル (*.dat)</translation></message>
    <message><source>Dark Image</source><translation>ダーク画像</translation></message>
    <message><source>BG Spectrum</source><translation>バックグラウンドスペクトル</translation></message>
    <message><source>I1 Images</source><translation>I1 画像</translation></message>
    <message><source>I0 Images</source><translation>I0 画像</translation></message>
    <message><source>Save Energy Shift Map</source><translation>エネルギーシフトマップ保存</translation></message>
    <message><source>Load Energy Shift Map</source><translation>エネルギーシフトマップ読込</translation></message>
</context>
</TS>
