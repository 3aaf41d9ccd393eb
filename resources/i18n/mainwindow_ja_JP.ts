<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Body</name>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="203"/>
        <source>Total I0 of I1</source>
        <translation>I1 の総 I0</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="204"/>
        <source>Total I0 of I0</source>
        <translation>I0 の総 I0</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="324"/>
        <source>Save Image</source>
        <translation>画像保存</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="329"/>
        <source>Save Data</source>
        <translation>データ保存</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="340"/>
        <source>Save Each Spectrum</source>
        <translation>各点のスペクトル保存</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="119"/>
        <source>Set All</source>
        <translation>一括適用</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="187"/>
        <source>I1 Data</source>
        <translation>I1 データ</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="189"/>
        <source>I0 Data</source>
        <translation>I0 データ</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="291"/>
        <source>Spectrum at the position</source>
        <translation>現在位置のスペクトル</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="153"/>
        <source>BG File</source>
        <translation>バックグラウンドファイル</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="155"/>
        <source>BG Specturm</source>
        <translation>バックグラウンドスペクトル</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="103"/>
        <source>RVNQ Files, IMG Files, Tiff Files (*.dat *.img *.tif *.tiff)</source>
        <translation>RVNQファイル, IMGファイル, Tiffファイル (*.dat *.img *.tif *.tiff)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="104"/>
        <location filename="../../mainwindow/Body.cpp" line="323"/>
        <location filename="../../mainwindow/Body.cpp" line="339"/>
        <location filename="../../mainwindow/BodyExport.cpp" line="123"/>
        <location filename="../../mainwindow/BodyExport.cpp" line="125"/>
        <source>Any Files (* *.*)</source>
        <translation>すべてのファイル (* *.*)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="323"/>
        <source>Image File (*.png)</source>
        <translation>画像ファイル (*.png)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="339"/>
        <source>XAFS Spectra (*.dat)</source>
        <translation>XAFSスペクトル (*.dat)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="197"/>
        <source>HDF5 Stacks (*.h5 *.hdf5 *.nxs)</source>
        <translation>HDF5スタック (*.h5 *.hdf5 *.nxs)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="198"/>
        <source>Stack Headers (*.hdr)</source>
        <translation>スタックヘッダー (*.hdr)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="200"/>
        <source>I0 Spectra (*.xsp)</source>
        <translation>I0スペクトル (*.xsp)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyExport.cpp" line="123"/>
        <source>Tiff File (*.tif)</source>
        <translation>Tiffファイル (*.tif)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyExport.cpp" line="125"/>
        <source>Data File (*.dat)</source>
        <translation>データファイル (*.dat)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="105"/>
        <source>Dark Image</source>
        <translation>ダーク画像</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="154"/>
        <source>BG Spectrum</source>
        <translation>バックグラウンドスペクトル</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="191"/>
        <source>I1 Images</source>
        <translation>I1 画像</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="192"/>
        <source>I0 Images</source>
        <translation>I0 画像</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="275"/>
        <source>Save Energy Shift Map</source>
        <translation>エネルギーシフトマップ保存</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="276"/>
        <source>Load Energy Shift Map</source>
        <translation>エネルギーシフトマップ読込</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyExport.cpp" line="50"/>
        <source>No map to write to %1</source>
        <translation>%1 に書き出すマップがありません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyCommandsFiles.cpp" line="54"/>
        <source>Can not open folder %1</source>
        <translation>フォルダ %1 を開けません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyExport.cpp" line="39"/>
        <source>No colour scale to write to %1</source>
        <translation>%1 に書き出すカラースケールがありません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyExport.cpp" line="79"/>
        <source>No picture to write to %1</source>
        <translation>%1 に書き出す画像がありません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyExport.cpp" line="208"/>
        <source>Save Flat Dark: no image loaded, flat.dat and dark.dat not written</source>
        <translation>Save Flat Dark: 画像が読み込まれていないため、flat.dat と dark.dat は書き出していません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyResidual.cpp" line="14"/>
        <source>the residual absorption maps</source>
        <translation>残差吸収マップ</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyRuns.cpp" line="176"/>
        <source>2D LCF needs the LCF mode</source>
        <translation>2D LCF には LCF モードが必要です</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyRuns.cpp" line="176"/>
        <source>2D element analysis needs the element mode</source>
        <translation>2D 元素解析には元素モードが必要です</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyRuns.cpp" line="191"/>
        <source>the 2D LCF maps</source>
        <translation>2D LCF マップ</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyRuns.cpp" line="191"/>
        <source>the 2D element maps</source>
        <translation>2D 元素マップ</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyRuns.cpp" line="275"/>
        <source>2D run ended: the analysis mode was changed</source>
        <translation>解析モードが変更されたため、2D 解析を終了しました</translation>
    </message>
    <message>
        <location filename="../../mainwindow/CalibrationMapFiles.cpp" line="293"/>
        <source>Energy map size %1 x %2 is larger than %3 x %3 and no image fixes the size, file refused : %4</source>
        <translation>エネルギーマップのサイズ %1 x %2 が %3 x %3 を超え、サイズを決める画像もないため、ファイルを読み込みません: %4</translation>
    </message>
    <message>
        <location filename="../../mainwindow/CalibrationMapFiles.cpp" line="350"/>
        <source>value(s) that give no finite energy shift, read as an offset of 0</source>
        <translation>有限のエネルギーシフトにならない値 (オフセット 0 として読み込み)</translation>
    </message>
</context>
<context>
    <name>CalibCtrl</name>
    <message>
        <location filename="../../mainwindow/CalibCtrl.cpp" line="23"/>
        <source>Select Std.</source>
        <translation>標準を選択</translation>
    </message>
</context>
</TS>
