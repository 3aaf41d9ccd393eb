<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Failure</name>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="259"/>
        <source>Can&apos;t open %1: %2</source>
        <translation>%1 を開けません: %2</translation>
    </message>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="253"/>
        <source>Can&apos;t write %1: %2</source>
        <translation>%1 に書き込めません: %2</translation>
    </message>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="251"/>
        <source>Can&apos;t write %1</source>
        <translation>%1 に書き込めません</translation>
    </message>
    <message>
        <location filename="../../app/LineReader.cpp" line="34"/>
        <source>A line of more than %1 characters, file refused : %2</source>
        <translation>%1 文字を超える行があるため、ファイルを読み込みません: %2</translation>
    </message>
    <message>
        <location filename="../../app/LineReader.cpp" line="41"/>
        <source>Skipped %1 %2, the first on line %3 of %4</source>
        <translation>%2 を %1 個読み飛ばしました (最初は %4 の %3 行目)</translation>
    </message>
    <message>
        <location filename="../../app/LineReader.cpp" line="47"/>
        <source>A file of more than %1 bytes, file refused : %2</source>
        <translation>%1 バイトを超えるファイルのため、読み込みません: %2</translation>
    </message>
    <message>
        <location filename="../../app/ParamStoreRead.cpp" line="64"/>
        <source>INCLUDE cycle, file is already being read :  %1</source>
        <translation>INCLUDE が循環しています。このファイルは読み込み中です: %1</translation>
    </message>
</context>
<context>
    <name>MemoryBudget</name>
    <message>
        <location filename="../../app/MemoryBudget.cpp" line="80"/>
        <source>Not enough memory for %1: %2 MB needed, %3 MB available</source>
        <translation>%1 のメモリーが足りません: %2 MB 必要ですが、使えるのは %3 MB です</translation>
    </message>
</context>
<context>
    <name>SystemReason</name>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="25"/>
        <source>No such file or directory</source>
        <translation>ファイルまたはフォルダがありません</translation>
    </message>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="26"/>
        <source>Permission denied</source>
        <translation>許可がありません</translation>
    </message>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="27"/>
        <source>Is a directory</source>
        <translation>フォルダです</translation>
    </message>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="28"/>
        <source>Not a directory</source>
        <translation>フォルダではありません</translation>
    </message>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="29"/>
        <source>No space left on device</source>
        <translation>デバイスに空きがありません</translation>
    </message>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="30"/>
        <source>Read-only file system</source>
        <translation>読み出し専用のファイルシステムです</translation>
    </message>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="31"/>
        <source>File too large</source>
        <translation>ファイルが大きすぎます</translation>
    </message>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="32"/>
        <source>Broken pipe</source>
        <translation>パイプが切断されました</translation>
    </message>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="33"/>
        <source>File exists</source>
        <translation>ファイルが既にあります</translation>
    </message>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="34"/>
        <source>No such device or address</source>
        <translation>デバイスまたはアドレスがありません</translation>
    </message>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="35"/>
        <source>Input/output error</source>
        <translation>入出力エラーです</translation>
    </message>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="36"/>
        <source>File name too long</source>
        <translation>ファイル名が長すぎます</translation>
    </message>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="37"/>
        <source>Disk quota exceeded</source>
        <translation>ディスク使用量の上限を超えました</translation>
    </message>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="38"/>
        <source>Too many open files</source>
        <translation>開いているファイルが多すぎます</translation>
    </message>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="39"/>
        <source>no reader</source>
        <translation>読み手がいません</translation>
    </message>
    <message>
        <location filename="../../app/SafeWrite.cpp" line="40"/>
        <source>not a regular file</source>
        <translation>通常のファイルではありません</translation>
    </message>
</context>
</TS>
