<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>AElemsConds</name>
    <message><source>Analyze Elems Conditions</source><translation>元素解析条件</translation></message>
    <message><source>BG Values : </source><translation>バックグラウンド値 : </translation></message>
    <message><source>dmut</source><translation>dmut</translation></message>
    <message><source>dmut-Ratio</source><translation>dmut 比率</translation></message>
    <message><source>dE</source><translation>dE</translation></message>
    <message><source>ROI</source><translation>ROI</translation></message>
    <message><source>NROI</source><translation>NROI</translation></message>
</context>
</TS>
