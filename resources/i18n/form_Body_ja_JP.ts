<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Body</name>
    <message><source>Sorbentine</source><translation>Sorbentine（ソルベンティン）</translation></message>
    <message><source>Suggest Elm.</source><translation>元素指定</translation></message>
    <message><source>Th. Jmp.</source><translation>ジャンプ閾値</translation></message>
    <message><source>sgm.</source><translation>σ</translation></message>
    <message><source>Use</source><translation>使用</translation></message>
    <message><source>Fluo. Type</source><translation>蛍光法</translation></message>
    <message><source>Dark Data</source><translation>ダークデータ</translation></message>
    <message><source>Clear</source><translation>消去</translation></message>
    <message><source>BG Data</source><translation>バックグラウンド</translation></message>
    <message><source>Show</source><translation>表示</translation></message>
    <message><source>Total I0 of I1</source><translation>I1 の総 I0</translation></message>
    <message><source>Total I0 of I0</source><translation>I0 の総 I0</translation></message>
    <message><source>Img. Select :</source><translation>表示画像 :</translation></message>
    <message><source>Data</source><translation>データ</translation></message>
    <message><source>Shift</source><translation>Eシフト</translation></message>
    <message><source>Res. Analysis</source><translation>解析結果</translation></message>
    <message><source>Show Spectrum</source><translation>スペクトル表示</translation></message>
    <message><source>Show Img. Proc.</source><translation>画像処理表示</translation></message>
    <message><source>Show Cali. Ctrl.</source><translation>校正制御表示</translation></message>
    <message><source>Show Analyzer</source><translation>アナライザ表示</translation></message>
    <message><source>Show Analyser2</source><translation>アナライザ2表示</translation></message>
    <message><source>Img. No.</source><translation>画像番号</translation></message>
    <message><source>Zoom in</source><translation>拡大</translation></message>
    <message><source>Reset Scale</source><translation>スケールリセット</translation></message>
    <message><source>Val:</source><translation>値:</translation></message>
    <message><source>Dark : </source><translation>ダーク : </translation></message>
    <message><source>   dE from Std.: </source><translation>   標準からの dE: </translation></message>
    <message><source>    from Tbl.: </source><translation>    表値からの dE: </translation></message>
    <message><source>Selected Area</source><translation>選択範囲</translation></message>
    <message><source>Batch Ctrl.</source><translation>バッチ制御</translation></message>
    <message><source>Chk Vals</source><translation>値確認</translation></message>
    <message><source>Save Img/Data</source><translation>画像/データ保存</translation></message>
    <message><source>Save Image</source><translation>画像保存</translation></message>
    <message><source>Save Data</source><translation>データ保存</translation></message>
    <message><source>Cfg.</source><translation>設定</translation></message>
    <message><source>Save Flat Dark</source><translation>フラット/ダーク保存</translation></message>
    <message><source>Save Proc. Data</source><translation>処理データ保存</translation></message>
    <message><source>Save Each Spectrum</source><translation>各点のスペクトル保存</translation></message>
    <message><source>Normalized XAFS</source><translation>規格化 XAFS</translation></message>
    <message><source>Raw XAFS</source><translation>生 XAFS</translation></message>
    <message><source>Raw</source><translation>生値</translation></message>
    <message><source>DeGlitch</source><translation>グリッチ除去</translation></message>
    <message><source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Deglitch E-Shift Map&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source><translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;エネルギーシフトマップのグリッチ除去&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation></message>
    <message><source>de Glitch</source><translation>グリッチ除去</translation></message>
    <message><source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Deglitch Selected Map&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source><translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;選択中のマップのグリッチ除去&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation></message>
    <message><source>Extra</source><translation>その他</translation></message>
    <message><source>Exec F.A.</source><translation>フーリエ解析実行</translation></message>
    <message><source>Set All</source><translation>一括適用</translation></message>
    <message><source>I1 Data</source><translation>I1 データ</translation></message>
    <message><source>I0 Data</source><translation>I0 データ</translation></message>
    <message><source>Spectrum at the position</source><translation>現在位置のスペクトル</translation></message>
    <message><source>BG File</source><translation>バックグラウンドファイル</translation></message>
    <message><source>BG Specturm</source><translation>バックグラウンドスペクトル</translation></message>
</context>
</TS>
