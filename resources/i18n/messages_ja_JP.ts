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
</TS>
