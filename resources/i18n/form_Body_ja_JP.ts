<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Body</name>
    <message>
        <location filename="../../forms/Body.ui" line="7"/>
        <location filename="../../builds/C/forms/Body.ui" line="7"/>
        <location filename="../../builds/D/forms/Body.ui" line="7"/>
        <source>Sorbentine</source>
        <translation>Sorbentine（ソルベンティン）</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="65"/>
        <location filename="../../builds/C/forms/Body.ui" line="65"/>
        <location filename="../../builds/D/forms/Body.ui" line="59"/>
        <source>Suggest Elm.</source>
        <translation>元素指定</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="72"/>
        <location filename="../../builds/C/forms/Body.ui" line="72"/>
        <location filename="../../builds/D/forms/Body.ui" line="66"/>
        <source>Cu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="79"/>
        <location filename="../../builds/C/forms/Body.ui" line="79"/>
        <location filename="../../builds/D/forms/Body.ui" line="73"/>
        <source>K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="82"/>
        <location filename="../../builds/C/forms/Body.ui" line="82"/>
        <location filename="../../builds/D/forms/Body.ui" line="76"/>
        <source>L1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="85"/>
        <location filename="../../builds/C/forms/Body.ui" line="85"/>
        <location filename="../../builds/D/forms/Body.ui" line="79"/>
        <source>L2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="88"/>
        <location filename="../../builds/C/forms/Body.ui" line="88"/>
        <location filename="../../builds/D/forms/Body.ui" line="82"/>
        <source>L3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="96"/>
        <location filename="../../forms/Body.ui" line="536"/>
        <location filename="../../builds/C/forms/Body.ui" line="96"/>
        <location filename="../../builds/C/forms/Body.ui" line="500"/>
        <location filename="../../builds/D/forms/Body.ui" line="90"/>
        <location filename="../../builds/D/forms/Body.ui" line="488"/>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="102"/>
        <location filename="../../forms/Body.ui" line="150"/>
        <location filename="../../builds/C/forms/Body.ui" line="102"/>
        <location filename="../../builds/C/forms/Body.ui" line="150"/>
        <location filename="../../builds/D/forms/Body.ui" line="96"/>
        <location filename="../../builds/D/forms/Body.ui" line="144"/>
        <source>[eV]</source>
        <translation>[eV]</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="126"/>
        <location filename="../../builds/C/forms/Body.ui" line="126"/>
        <location filename="../../builds/D/forms/Body.ui" line="120"/>
        <source>dPreE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="132"/>
        <location filename="../../builds/C/forms/Body.ui" line="132"/>
        <location filename="../../builds/D/forms/Body.ui" line="126"/>
        <source>-20</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="138"/>
        <location filename="../../builds/C/forms/Body.ui" line="138"/>
        <location filename="../../builds/D/forms/Body.ui" line="132"/>
        <source>dPostS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="144"/>
        <location filename="../../builds/C/forms/Body.ui" line="144"/>
        <location filename="../../builds/D/forms/Body.ui" line="138"/>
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
        <location filename="../../builds/C/forms/Body.ui" line="167"/>
        <location filename="../../builds/D/forms/Body.ui" line="161"/>
        <source>Use</source>
        <translation>使用</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="222"/>
        <location filename="../../builds/C/forms/Body.ui" line="186"/>
        <location filename="../../builds/D/forms/Body.ui" line="180"/>
        <source>Fluo. Type</source>
        <translation>蛍光法</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="234"/>
        <location filename="../../builds/C/forms/Body.ui" line="198"/>
        <location filename="../../builds/D/forms/Body.ui" line="186"/>
        <source>Dark Data</source>
        <translation>ダークデータ</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="240"/>
        <location filename="../../builds/C/forms/Body.ui" line="204"/>
        <location filename="../../builds/D/forms/Body.ui" line="192"/>
        <source>Clear</source>
        <translation>消去</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="250"/>
        <location filename="../../builds/C/forms/Body.ui" line="214"/>
        <location filename="../../builds/D/forms/Body.ui" line="202"/>
        <source>BG Data</source>
        <translation>バックグラウンド</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="256"/>
        <location filename="../../builds/C/forms/Body.ui" line="220"/>
        <location filename="../../builds/D/forms/Body.ui" line="208"/>
        <source>Show</source>
        <translation>表示</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="267"/>
        <location filename="../../builds/C/forms/Body.ui" line="231"/>
        <location filename="../../builds/D/forms/Body.ui" line="219"/>
        <source>Total I0 of I1</source>
        <translation>I1 の総 I0</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="278"/>
        <location filename="../../builds/C/forms/Body.ui" line="242"/>
        <location filename="../../builds/D/forms/Body.ui" line="230"/>
        <source>Total I0 of I0</source>
        <translation>I0 の総 I0</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="309"/>
        <location filename="../../builds/C/forms/Body.ui" line="273"/>
        <location filename="../../builds/D/forms/Body.ui" line="261"/>
        <source>Img. Select :</source>
        <translation>表示画像 :</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="314"/>
        <location filename="../../builds/C/forms/Body.ui" line="278"/>
        <location filename="../../builds/D/forms/Body.ui" line="266"/>
        <source>Data</source>
        <translation>データ</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="320"/>
        <location filename="../../builds/C/forms/Body.ui" line="284"/>
        <location filename="../../builds/D/forms/Body.ui" line="272"/>
        <source>I0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="325"/>
        <location filename="../../builds/C/forms/Body.ui" line="289"/>
        <location filename="../../builds/D/forms/Body.ui" line="277"/>
        <source>Shift</source>
        <translation>Eシフト</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="330"/>
        <location filename="../../builds/C/forms/Body.ui" line="294"/>
        <location filename="../../builds/D/forms/Body.ui" line="282"/>
        <source>Res. Analysis</source>
        <translation>解析結果</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui"/>
        <location filename="../../builds/C/forms/Body.ui"/>
        <location filename="../../builds/D/forms/Body.ui"/>
        <source>Show every image pixel as wide as it is high, instead of stretching the image over the view</source>
        <translation>画像をビューいっぱいに引き伸ばさず、各ピクセルを縦横同じ大きさで表示します</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui"/>
        <location filename="../../builds/C/forms/Body.ui"/>
        <location filename="../../builds/D/forms/Body.ui"/>
        <source>Square pixels</source>
        <translation>正方ピクセル</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="343"/>
        <location filename="../../builds/C/forms/Body.ui" line="307"/>
        <location filename="../../builds/D/forms/Body.ui" line="295"/>
        <source>Show Spectrum</source>
        <translation>スペクトル表示</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="349"/>
        <location filename="../../builds/C/forms/Body.ui" line="313"/>
        <location filename="../../builds/D/forms/Body.ui" line="301"/>
        <source>Show Img. Proc.</source>
        <translation>画像処理表示</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="355"/>
        <location filename="../../builds/C/forms/Body.ui" line="319"/>
        <location filename="../../builds/D/forms/Body.ui" line="307"/>
        <source>Show Cali. Ctrl.</source>
        <translation>校正制御表示</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="361"/>
        <location filename="../../builds/C/forms/Body.ui" line="325"/>
        <location filename="../../builds/D/forms/Body.ui" line="313"/>
        <source>Show Analyzer</source>
        <translation>アナライザ表示</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="366"/>
        <location filename="../../builds/C/forms/Body.ui" line="330"/>
        <location filename="../../builds/D/forms/Body.ui" line="318"/>
        <source>Show Analyser2</source>
        <translation>アナライザ2表示</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="440"/>
        <location filename="../../builds/C/forms/Body.ui" line="404"/>
        <location filename="../../builds/D/forms/Body.ui" line="392"/>
        <source>B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="477"/>
        <location filename="../../builds/C/forms/Body.ui" line="441"/>
        <location filename="../../builds/D/forms/Body.ui" line="429"/>
        <source>xw</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="484"/>
        <location filename="../../forms/Body.ui" line="497"/>
        <location filename="../../builds/C/forms/Body.ui" line="448"/>
        <location filename="../../builds/C/forms/Body.ui" line="461"/>
        <location filename="../../builds/D/forms/Body.ui" line="436"/>
        <location filename="../../builds/D/forms/Body.ui" line="449"/>
        <source>10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="490"/>
        <location filename="../../builds/C/forms/Body.ui" line="454"/>
        <location filename="../../builds/D/forms/Body.ui" line="442"/>
        <source>yw</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="509"/>
        <location filename="../../forms/Body.ui" line="520"/>
        <location filename="../../builds/C/forms/Body.ui" line="473"/>
        <location filename="../../builds/C/forms/Body.ui" line="484"/>
        <location filename="../../builds/D/forms/Body.ui" line="461"/>
        <location filename="../../builds/D/forms/Body.ui" line="472"/>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="526"/>
        <location filename="../../builds/C/forms/Body.ui" line="490"/>
        <location filename="../../builds/D/forms/Body.ui" line="478"/>
        <source>Img. No.</source>
        <translation>画像番号</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="534"/>
        <location filename="../../builds/C/forms/Body.ui" line="498"/>
        <location filename="../../builds/D/forms/Body.ui" line="486"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;AAAAA&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="544"/>
        <location filename="../../builds/C/forms/Body.ui" line="508"/>
        <location filename="../../builds/D/forms/Body.ui" line="496"/>
        <source>Zoom in</source>
        <translation>拡大</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="549"/>
        <location filename="../../builds/C/forms/Body.ui" line="513"/>
        <location filename="../../builds/D/forms/Body.ui" line="501"/>
        <source>Reset Scale</source>
        <translation>スケールリセット</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="566"/>
        <location filename="../../builds/C/forms/Body.ui" line="530"/>
        <location filename="../../builds/D/forms/Body.ui" line="518"/>
        <source>Val:</source>
        <translation>値:</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="572"/>
        <location filename="../../forms/Body.ui" line="597"/>
        <location filename="../../forms/Body.ui" line="615"/>
        <location filename="../../forms/Body.ui" line="627"/>
        <location filename="../../builds/C/forms/Body.ui" line="536"/>
        <location filename="../../builds/C/forms/Body.ui" line="561"/>
        <location filename="../../builds/C/forms/Body.ui" line="579"/>
        <location filename="../../builds/C/forms/Body.ui" line="591"/>
        <location filename="../../builds/D/forms/Body.ui" line="524"/>
        <location filename="../../builds/D/forms/Body.ui" line="549"/>
        <location filename="../../builds/D/forms/Body.ui" line="567"/>
        <location filename="../../builds/D/forms/Body.ui" line="579"/>
        <source>0.0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="579"/>
        <location filename="../../builds/C/forms/Body.ui" line="543"/>
        <location filename="../../builds/D/forms/Body.ui" line="531"/>
        <source>(0,0)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="591"/>
        <location filename="../../builds/C/forms/Body.ui" line="555"/>
        <location filename="../../builds/D/forms/Body.ui" line="543"/>
        <source>Dark : </source>
        <translation>ダーク : </translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="609"/>
        <location filename="../../builds/C/forms/Body.ui" line="573"/>
        <location filename="../../builds/D/forms/Body.ui" line="561"/>
        <source>   dE from Std.: </source>
        <translation>   標準からの dE: </translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="621"/>
        <location filename="../../builds/C/forms/Body.ui" line="585"/>
        <location filename="../../builds/D/forms/Body.ui" line="573"/>
        <source>    from Tbl.: </source>
        <translation>    表値からの dE: </translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="662"/>
        <location filename="../../builds/C/forms/Body.ui" line="626"/>
        <location filename="../../builds/D/forms/Body.ui" line="614"/>
        <source>Selected Area</source>
        <translation>選択範囲</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="682"/>
        <location filename="../../builds/C/forms/Body.ui" line="646"/>
        <location filename="../../builds/D/forms/Body.ui" line="634"/>
        <source>Batch Ctrl.</source>
        <translation>バッチ制御</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="687"/>
        <location filename="../../builds/C/forms/Body.ui" line="651"/>
        <location filename="../../builds/D/forms/Body.ui" line="639"/>
        <source>Chk Vals</source>
        <translation>値確認</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="711"/>
        <location filename="../../builds/C/forms/Body.ui" line="675"/>
        <location filename="../../builds/D/forms/Body.ui" line="663"/>
        <source>Save Img/Data</source>
        <translation>画像/データ保存</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="720"/>
        <location filename="../../builds/C/forms/Body.ui" line="684"/>
        <location filename="../../builds/D/forms/Body.ui" line="672"/>
        <source>Save Image</source>
        <translation>画像保存</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="725"/>
        <location filename="../../builds/C/forms/Body.ui" line="689"/>
        <location filename="../../builds/D/forms/Body.ui" line="677"/>
        <source>Save Data</source>
        <translation>データ保存</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="731"/>
        <location filename="../../builds/C/forms/Body.ui" line="695"/>
        <location filename="../../builds/D/forms/Body.ui" line="683"/>
        <source>Cfg.</source>
        <translation>設定</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="736"/>
        <location filename="../../builds/C/forms/Body.ui" line="700"/>
        <location filename="../../builds/D/forms/Body.ui" line="688"/>
        <source>Save Flat Dark</source>
        <translation>フラット/ダーク保存</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="742"/>
        <location filename="../../builds/C/forms/Body.ui" line="706"/>
        <location filename="../../builds/D/forms/Body.ui" line="694"/>
        <source>Save Proc. Data</source>
        <translation>処理データ保存</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="751"/>
        <location filename="../../builds/C/forms/Body.ui" line="715"/>
        <location filename="../../builds/D/forms/Body.ui" line="703"/>
        <source>Save Each Spectrum</source>
        <translation>各点のスペクトル保存</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="764"/>
        <location filename="../../builds/C/forms/Body.ui" line="728"/>
        <location filename="../../builds/D/forms/Body.ui" line="716"/>
        <source>Normalized XAFS</source>
        <translation>規格化 XAFS</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="770"/>
        <location filename="../../builds/C/forms/Body.ui" line="734"/>
        <location filename="../../builds/D/forms/Body.ui" line="722"/>
        <source>Raw XAFS</source>
        <translation>生 XAFS</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="775"/>
        <location filename="../../builds/C/forms/Body.ui" line="739"/>
        <location filename="../../builds/D/forms/Body.ui" line="727"/>
        <source>Raw</source>
        <translation>生値</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="785"/>
        <location filename="../../builds/C/forms/Body.ui" line="749"/>
        <location filename="../../builds/D/forms/Body.ui" line="737"/>
        <source>DeGlitch</source>
        <translation>グリッチ除去</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="795"/>
        <location filename="../../builds/C/forms/Body.ui" line="759"/>
        <location filename="../../builds/D/forms/Body.ui" line="747"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Deglitch E-Shift Map&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;エネルギーシフトマップのグリッチ除去&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="796"/>
        <location filename="../../builds/C/forms/Body.ui" line="760"/>
        <location filename="../../builds/D/forms/Body.ui" line="748"/>
        <source>NES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="808"/>
        <location filename="../../builds/C/forms/Body.ui" line="772"/>
        <location filename="../../builds/D/forms/Body.ui" line="760"/>
        <source>de Glitch</source>
        <translation>グリッチ除去</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="807"/>
        <location filename="../../builds/C/forms/Body.ui" line="771"/>
        <location filename="../../builds/D/forms/Body.ui" line="759"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Deglitch Selected Map&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;選択中のマップのグリッチ除去&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="813"/>
        <location filename="../../builds/C/forms/Body.ui" line="777"/>
        <location filename="../../builds/D/forms/Body.ui" line="765"/>
        <source>2.0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="819"/>
        <location filename="../../builds/C/forms/Body.ui" line="783"/>
        <location filename="../../builds/D/forms/Body.ui" line="771"/>
        <source>0.1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="826"/>
        <location filename="../../builds/C/forms/Body.ui" line="790"/>
        <location filename="../../builds/D/forms/Body.ui" line="778"/>
        <source>Extra</source>
        <translation>その他</translation>
    </message>
    <message>
        <location filename="../../forms/Body.ui" line="830"/>
        <location filename="../../builds/C/forms/Body.ui" line="794"/>
        <location filename="../../builds/D/forms/Body.ui" line="782"/>
        <source>Exec F.A.</source>
        <translation>フーリエ解析実行</translation>
    </message>
</context>
</TS>
