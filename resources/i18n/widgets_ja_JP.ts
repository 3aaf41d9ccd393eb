<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Failure</name>
    <message>
        <location filename="../../widgets/Analyzed2DRes.cpp" line="23"/>
        <source>Can&apos;t allocate map %1 %2 x %3</source>
        <translation>マップ %1 (%2 x %3) のメモリーを確保できません</translation>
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
</context>
</TS>
