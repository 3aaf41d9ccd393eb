<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Failure</name>
    <message>
        <location filename="../../analysis/MapData.cpp" line="452"/>
        <source>Can&apos;t allocate map %1 %2 x %3</source>
        <translation>マップ %1 (%2 x %3) のメモリーを確保できません</translation>
    </message>
</context>
</TS>
