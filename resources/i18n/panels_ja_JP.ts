<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Analyzer</name>
    <message>
        <location filename="../../panels/Analyzer.cpp" line="29"/>
        <source>Analyzing Spectrum</source>
        <translation>解析中のスペクトル</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerRefs.cpp" line="17"/>
        <source>Select Ref%1</source>
        <translation>参照%1を選択</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerMaps.cpp" line="29"/>
        <source>Energy Shift Map 1</source>
        <translation>エネルギーシフトマップ1</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerMaps.cpp" line="30"/>
        <source>Energy Shift Map 2</source>
        <translation>エネルギーシフトマップ2</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerRefs.cpp" line="18"/>
        <source>Reference Spectrum %1</source>
        <translation>参照スペクトル%1</translation>
    </message>
</context>
<context>
    <name>EOFSetup</name>
    <message>
        <location filename="../../panels/EOFSetup.cpp" line="56"/>
        <source>XAFS Data File (*.dat)</source>
        <translation>XAFSデータファイル (*.dat)</translation>
    </message>
    <message>
        <location filename="../../panels/EOFSetup.cpp" line="56"/>
        <source>Any Files (* *.*)</source>
        <translation>すべてのファイル (* *.*)</translation>
    </message>
    <message>
        <location filename="../../panels/EOFSetup.cpp" line="57"/>
        <source>Energy Reference File</source>
        <translation>エネルギー参照ファイル</translation>
    </message>
    <message>
        <location filename="../../panels/EOFSetup.cpp" line="39"/>
        <source>From the data file</source>
        <translation>データファイルから</translation>
    </message>
</context>
<context>
    <name>EShiftMapDialog</name>
    <message>
        <location filename="../../panels/EShiftMapDialog.cpp" line="14"/>
        <source>Energy Distribution Map File (*.emp)</source>
        <translation>エネルギーシフトマップファイル (*.emp)</translation>
    </message>
    <message>
        <location filename="../../panels/EShiftMapDialog.cpp" line="14"/>
        <source>Any Files (* *.*)</source>
        <translation>すべてのファイル (* *.*)</translation>
    </message>
</context>
<context>
    <name>Failure</name>
    <message>
        <location filename="../../panels/EOFSetup.cpp" line="277"/>
        <source>Ref file line %1 : no angle in %2 , skipped : %3</source>
        <translation>参照ファイルの %1 行目: %2 に角度がないため読み飛ばしました: %3</translation>
    </message>
    <message>
        <location filename="../../panels/EOFSetup.cpp" line="288"/>
        <source>angle(s) that give no energy (not finite, not between 0 and 180 degrees)</source>
        <translation>エネルギーにならない角度 (有限でない、または 0 度から 180 度の間にない)</translation>
    </message>
</context>
<context>
    <name>LCFReference</name>
    <message>
        <location filename="../../panels/LCFReference.cpp" line="9"/>
        <source>Show this reference&apos;s map</source>
        <translation>この参照のマップを表示</translation>
    </message>
</context>
<context>
    <name>SelectImgDialog</name>
    <message>
        <location filename="../../panels/SelectImgDialog.cpp" line="21"/>
        <source>RVNQ Files, IMG Files, Tiff Files (*.dat *.img *.tif *.tiff)</source>
        <translation>RVNQファイル, IMGファイル, Tiffファイル (*.dat *.img *.tif *.tiff)</translation>
    </message>
    <message>
        <location filename="../../panels/SelectImgDialog.cpp" line="22"/>
        <source>Any Files (* *.*)</source>
        <translation>すべてのファイル (* *.*)</translation>
    </message>
    <message>
        <location filename="../../panels/SelectImgDialog.cpp" line="20"/>
        <source>Image Files</source>
        <translation>画像ファイル</translation>
    </message>
</context>
<context>
    <name>XafsFileSelect</name>
    <message>
        <location filename="../../panels/XafsFileSelect.cpp" line="18"/>
        <source>XAFS Data File (*.dat)</source>
        <translation>XAFSデータファイル (*.dat)</translation>
    </message>
    <message>
        <location filename="../../panels/XafsFileSelect.cpp" line="18"/>
        <source>Any Files (* *.*)</source>
        <translation>すべてのファイル (* *.*)</translation>
    </message>
    <message>
        <location filename="../../panels/XafsFileSelect.cpp" line="20"/>
        <source>XAFS Data File</source>
        <translation>XAFSデータファイル</translation>
    </message>
</context>
</TS>
