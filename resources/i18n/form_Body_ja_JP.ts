<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Body</name>
    <message><source>Sorbentine</source><translation>Sorbentine（ソルベンティン）</translation></message>
    <message><source>Batch Ctrl.</source><translation>バッチ制御</translation></message>
</context>
</TS>
