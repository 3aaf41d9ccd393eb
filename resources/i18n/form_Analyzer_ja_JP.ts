<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Analyzer</name>
    <message>
        <location filename="../../forms/Analyzer.ui" line="6"/>
        <source>Analyzer</source>
        <translation>アナライザ</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="37"/>
        <source>LCF / MLCF Analysis</source>
        <translation>LCF / MLCF 解析</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="42"/>
        <location filename="../../forms/Analyzer.ui" line="472"/>
        <location filename="../../forms/Analyzer.ui" line="618"/>
        <source>Analyze</source>
        <translation>解析</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="75"/>
        <source>Disp. on Time</source>
        <translation>逐次表示</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="81"/>
        <source>Zansa</source>
        <translation>残差</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="96"/>
        <source>Show View</source>
        <translation>スペクトル表示</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="107"/>
        <source>Fitting Range: </source>
        <translation>フィット範囲: </translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="131"/>
        <source>[eV]</source>
        <translation>[eV]</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="142"/>
        <source>MLCF</source>
        <translation>MLCF</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="154"/>
        <source>Reference Spectra</source>
        <translation>参照スペクトル</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="159"/>
        <source>Add Ref</source>
        <translation>参照追加</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="177"/>
        <source>Image Type:</source>
        <translation>画像の種類:</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="182"/>
        <source>DMut</source>
        <translation>DMut</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="188"/>
        <location filename="../../forms/Analyzer.ui" line="224"/>
        <source>Min.</source>
        <translation>最小</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="200"/>
        <location filename="../../forms/Analyzer.ui" line="236"/>
        <source>Max.</source>
        <translation>最大</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="218"/>
        <source>Ratio</source>
        <translation>比率</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="254"/>
        <source>Fixed Scale</source>
        <translation>スケール固定</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="313"/>
        <source>Process Maps</source>
        <translation>マップ処理</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="318"/>
        <source>Process</source>
        <translation>処理</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="334"/>
        <source>Sub.</source>
        <translation>減算</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="340"/>
        <source>Div.</source>
        <translation>除算</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="346"/>
        <source>Mask</source>
        <translation>マスク</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="374"/>
        <source>Map1</source>
        <translation>マップ1</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="379"/>
        <source>Select Map 1</source>
        <translation>マップ1を選択</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="390"/>
        <location filename="../../forms/Analyzer.ui" line="411"/>
        <source>Capture</source>
        <translation>取り込み</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="395"/>
        <source>Map2</source>
        <translation>マップ2</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="400"/>
        <source>Select Map 2</source>
        <translation>マップ2を選択</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="416"/>
        <source>Processed</source>
        <translation>処理結果</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="454"/>
        <source>Residual Absorption Analysis</source>
        <translation>残留吸収解析</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="478"/>
        <source>Res = mut(</source>
        <translation>残留吸収 = mut(</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="490"/>
        <source> [eV])- dmut x</source>
        <translation> [eV]) − dmut ×</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="508"/>
        <source>Show dmut</source>
        <translation>dmut を表示</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="513"/>
        <source>Show the Rest</source>
        <translation>残留吸収を表示</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="518"/>
        <source>Show Ratio</source>
        <translation>比率を表示</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="556"/>
        <location filename="../../forms/Analyzer.ui" line="561"/>
        <source>Sum Up</source>
        <translation>積算</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="613"/>
        <source>Element Analysis</source>
        <translation>元素解析</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="631"/>
        <source>Disp. on TIme</source>
        <translation>逐次表示</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="656"/>
        <source>Target Element Names</source>
        <translation>対象元素名</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="665"/>
        <source>Sort by A. No.</source>
        <translation>原子番号順</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="712"/>
        <source>Cor. Th.</source>
        <translation>相関閾値</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="724"/>
        <source>ReCalc Cor.</source>
        <translation>相関再計算</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="729"/>
        <location filename="../../forms/Analyzer.ui" line="767"/>
        <source>Correlation</source>
        <translation>相関</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="741"/>
        <source>Set STD</source>
        <translation>標準に設定</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="752"/>
        <source>Show Map of</source>
        <translation>表示するマップ</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="757"/>
        <source>dMut of The Elem.</source>
        <translation>元素の dMut</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="762"/>
        <source>N. dMut of The Elem.</source>
        <translation>元素の規格化 dMut</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="772"/>
        <source>Cor. Th</source>
        <translation>相関閾値</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="777"/>
        <source>Mut+</source>
        <translation>吸収端後 mut</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="782"/>
        <source>Mut-</source>
        <translation>吸収端前 mut</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="787"/>
        <source>dE</source>
        <translation>dE</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="792"/>
        <source>ROI</source>
        <translation>ROI</translation>
    </message>
    <message>
        <location filename="../../forms/Analyzer.ui" line="797"/>
        <source>N.ROI</source>
        <translation>規格化 ROI</translation>
    </message>
</context>
</TS>
