<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>WorkProgress</name>
    <message><source>%1 s</source><translation>%1 秒</translation></message>
    <message><source>%1 min %2 s</source><translation>%1 分 %2 秒</translation></message>
    <message><source>%1 h %2 min</source><translation>%1 時間 %2 分</translation></message>
    <message><source>%p%, about %1 left</source><translation>%p%、残り約 %1</translation></message>
</context>
<context>
    <name>Failure</name>
    <message><source>Can't open %1: %2</source><translation>%1 を開けません: %2</translation></message>
    <message><source>Can't write %1: %2</source><translation>%1 に書き込めません: %2</translation></message>
    <message><source>Can't write %1</source><translation>%1 に書き込めません</translation></message>
</context>
<context>
    <name>SystemReason</name>
    <message><source>No such file or directory</source><translation>ファイルまたはフォルダがありません</translation></message>
    <message><source>Permission denied</source><translation>許可がありません</translation></message>
    <message><source>Is a directory</source><translation>フォルダです</translation></message>
    <message><source>Not a directory</source><translation>フォルダではありません</translation></message>
    <message><source>No space left on device</source><translation>デバイスに空きがありません</translation></message>
    <message><source>Read-only file system</source><translation>読み出し専用のファイルシステムです</translation></message>
    <message><source>File too large</source><translation>ファイルが大きすぎます</translation></message>
    <message><source>Broken pipe</source><translation>パイプが切断されました</translation></message>
    <message><source>File exists</source><translation>ファイルが既にあります</translation></message>
    <message><source>No such device or address</source><translation>デバイスまたはアドレスがありません</translation></message>
    <message><source>Input/output error</source><translation>入出力エラーです</translation></message>
    <message><source>File name too long</source><translation>ファイル名が長すぎます</translation></message>
    <message><source>Disk quota exceeded</source><translation>ディスク使用量の上限を超えました</translation></message>
    <message><source>Too many open files</source><translation>開いているファイルが多すぎます</translation></message>
    <message><source>no reader</source><translation>読み手がいません</translation></message>
    <message><source>not a regular file</source><translation>通常のファイルではありません</translation></message>
</context>
<context>
    <name>Body</name>
    <message><source>No map to write to %1</source><translation>%1 に書き出すマップがありません</translation></message>
</context>
<context>
    <name>LCFReference</name>
    <message><source>Show this reference's map</source><translation>この参照のマップを表示</translation></message>
</context>
</TS>
