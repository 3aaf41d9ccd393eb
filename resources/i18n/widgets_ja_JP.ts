<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>ColorBarScale</name>
    <message>
        <source>image value</source>
        <translation>画像の値</translation>
    </message>
</context>
<context>
    <name>QFileDialog</name>
    <message>
        <location filename="../../widgets/FileDialogs.cpp" line="24"/>
        <source>%1 File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../widgets/FileDialogs.cpp" line="25"/>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../widgets/FileDialogs.cpp" line="26"/>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tavrinel</name>
    <message>
        <source>frequency bin</source>
        <translation>周波数ビン</translation>
    </message>
    <message>
        <source>point number</source>
        <translation>点番号</translation>
    </message>
    <message>
        <source>E / eV</source>
        <translation>E / eV</translation>
    </message>
    <message>
        <source>|FFT| of the raw values</source>
        <translation>生データの |FFT|</translation>
    </message>
    <message>
        <source>raw value</source>
        <translation>生データの値</translation>
    </message>
    <message>
        <source>normalised μ</source>
        <translation>規格化 μ</translation>
    </message>
    <message>
        <source>μ</source>
        <translation>μ</translation>
    </message>
    <message>
        <source>spectrum</source>
        <translation>スペクトル</translation>
    </message>
    <message>
        <source>reference</source>
        <translation>参照</translation>
    </message>
    <message>
        <source>curve %1</source>
        <translation>曲線 %1</translation>
    </message>
    <message>
        <location filename="../../widgets/TavrinelDraw.cpp"/>
        <source>spectrum at the position</source>
        <translation>現在位置</translation>
    </message>
    <message>
        <location filename="../../widgets/TavrinelDraw.cpp"/>
        <source>LCF fit</source>
        <translation>LCF フィット</translation>
    </message>
    <message>
        <location filename="../../widgets/TavrinelDraw.cpp"/>
        <source>MLCF fit</source>
        <translation>MLCF フィット</translation>
    </message>
    <message>
        <location filename="../../widgets/Tavrinel.cpp" line="36"/>
        <source>Data File (*.dat)</source>
        <translation>データファイル (*.dat)</translation>
    </message>
    <message>
        <location filename="../../widgets/Tavrinel.cpp" line="36"/>
        <source>Any Files (* *.*)</source>
        <translation>すべてのファイル (* *.*)</translation>
    </message>
    <message>
        <location filename="../../widgets/TavrinelDrawSlot.cpp" line="62"/>
        <source>dMut = %1, Edge %2 [eV],</source>
        <translation>dMut = %1, 吸収端 %2 [eV],</translation>
    </message>
    <message>
        <location filename="../../widgets/TavrinelDrawSlot.cpp" line="48"/>
        <source>dMut = %1, Edge %2 [eV], preVic %3 %4 %5 %6 postVic %7 %8 %9 %10</source>
        <translation>dMut = %1, 吸収端 %2 [eV], preVic %3 %4 %5 %6 postVic %7 %8 %9 %10</translation>
    </message>
    <message>
        <location filename="../../widgets/Tavrinel.cpp" line="37"/>
        <source>Save Spectra</source>
        <translation>スペクトル保存</translation>
    </message>
</context>
<context>
    <name>WorkProgress</name>
    <message>
        <location filename="../../widgets/WorkProgress.cpp" line="16"/>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <location filename="../../widgets/WorkProgress.cpp" line="18"/>
        <source>%1 min %2 s</source>
        <translation>%1 分 %2 秒</translation>
    </message>
    <message>
        <location filename="../../widgets/WorkProgress.cpp" line="19"/>
        <source>%1 h %2 min</source>
        <translation>%1 時間 %2 分</translation>
    </message>
    <message>
        <location filename="../../widgets/WorkProgress.cpp" line="92"/>
        <source>%p%, about %1 left</source>
        <translation>%p%、残り約 %1</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
</context>
<context>
    <name>RunProgress</name>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
</context>
<context>
    <name>ScreePlot</name>
    <message>
        <source>chosen: click to set</source>
        <translation>選択中: クリックで設定</translation>
    </message>
    <message>
        <source>elbow</source>
        <translation>エルボー</translation>
    </message>
    <message>
        <source>IND minimum (suggested)</source>
        <translation>IND 最小 (推奨)</translation>
    </message>
</context>
</TS>
