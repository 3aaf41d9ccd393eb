<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Body</name>
    <message>
        <location filename="../../forms/Body.ui" line="7"/>
        <source>Sorbentine</source>
        <translation>Sorbentine（ソルベンティン）</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="65"/>
        <source>Suggest Elm.</source>
        <translation>元素指定</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="72"/>
        <source>Cu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="79"/>
        <source>K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="82"/>
        <source>L1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="85"/>
        <source>L2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="88"/>
        <source>L3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="96"/>
        <location filename="../../forms/Body.ui" line="536"/>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="102"/>
        <location filename="../../forms/Body.ui" line="150"/>
        <source>[eV]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="126"/>
        <source>dPreE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="132"/>
        <source>-20</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="138"/>
        <source>dPostS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="144"/>
        <source>20</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="174"/>
        <source>Th. Jmp.</source>
        <translation>ジャンプ閾値</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="180"/>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="186"/>
        <source>sgm.</source>
        <translation>σ</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="203"/>
        <source>Use</source>
        <translation>使用</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="222"/>
        <source>Fluo. Type</source>
        <translation>蛍光法</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="234"/>
        <source>Dark Data</source>
        <translation>ダークデータ</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="240"/>
        <source>Clear</source>
        <translation>消去</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="250"/>
        <source>BG Data</source>
        <translation>バックグラウンド</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="256"/>
        <source>Show</source>
        <translation>表示</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="267"/>
        <source>Total I0 of I1</source>
        <translation>I1 の総 I0</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="278"/>
        <source>Total I0 of I0</source>
        <translation>I0 の総 I0</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="309"/>
        <source>Img. Select :</source>
        <translation>表示画像 :</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="314"/>
        <source>Data</source>
        <translation>データ</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="320"/>
        <source>I0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="325"/>
        <source>Shift</source>
        <translation>Eシフト</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="330"/>
        <source>Res. Analysis</source>
        <translation>解析結果</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="343"/>
        <source>Show Spectrum</source>
        <translation>スペクトル表示</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="349"/>
        <source>Show Img. Proc.</source>
        <translation>画像処理表示</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="355"/>
        <source>Show Cali. Ctrl.</source>
        <translation>校正制御表示</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="361"/>
        <source>Show Analyzer</source>
        <translation>アナライザ表示</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="366"/>
        <source>Show Analyser2</source>
        <translation>アナライザ2表示</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="440"/>
        <source>B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="477"/>
        <source>xw</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="484"/>
        <location filename="../../forms/Body.ui" line="497"/>
        <source>10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="490"/>
        <source>yw</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="509"/>
        <location filename="../../forms/Body.ui" line="520"/>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="526"/>
        <source>Img. No.</source>
        <translation>画像番号</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="534"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;AAAAA&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="544"/>
        <source>Zoom in</source>
        <translation>拡大</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="549"/>
        <source>Reset Scale</source>
        <translation>スケールリセット</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="566"/>
        <source>Val:</source>
        <translation>値:</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="572"/>
        <location filename="../../forms/Body.ui" line="597"/>
        <location filename="../../forms/Body.ui" line="615"/>
        <location filename="../../forms/Body.ui" line="627"/>
        <source>0.0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="579"/>
        <source>(0,0)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="591"/>
        <source>Dark : </source>
        <translation>ダーク : </translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="609"/>
        <source>   dE from Std.: </source>
        <translation>   標準からの dE: </translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="621"/>
        <source>    from Tbl.: </source>
        <translation>    表値からの dE: </translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="662"/>
        <source>Selected Area</source>
        <translation>選択範囲</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="682"/>
        <source>Batch Ctrl.</source>
        <translation>バッチ制御</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="687"/>
        <source>Chk Vals</source>
        <translation>値確認</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="711"/>
        <source>Save Img/Data</source>
        <translation>画像/データ保存</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="720"/>
        <source>Save Image</source>
        <translation>画像保存</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="725"/>
        <source>Save Data</source>
        <translation>データ保存</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="731"/>
        <source>Cfg.</source>
        <translation>設定</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="736"/>
        <source>Save Flat Dark</source>
        <translation>フラット/ダーク保存</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="742"/>
        <source>Save Proc. Data</source>
        <translation>処理データ保存</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="751"/>
        <source>Save Each Spectrum</source>
        <translation>各点のスペクトル保存</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="764"/>
        <source>Normalized XAFS</source>
        <translation>規格化 XAFS</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="770"/>
        <source>Raw XAFS</source>
        <translation>生 XAFS</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="775"/>
        <source>Raw</source>
        <translation>生値</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="785"/>
        <source>DeGlitch</source>
        <translation>グリッチ除去</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="795"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Deglitch E-Shift Map&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;エネルギーシフトマップのグリッチ除去&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="796"/>
        <source>NES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="808"/>
        <source>de Glitch</source>
        <translation>グリッチ除去</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="807"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Deglitch Selected Map&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;選択中のマップのグリッチ除去&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="813"/>
        <source>2.0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="819"/>
        <source>0.1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="826"/>
        <source>Extra</source>
        <translation>その他</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="830"/>
        <source>Exec F.A.</source>
        <translation>フーリエ解析実行</translation>
    </message>
</context>
</TS>
