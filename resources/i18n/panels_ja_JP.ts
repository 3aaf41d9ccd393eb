<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Analyzer</name>
    <message>
        <source>LCF fit residual</source>
        <translation>LCFフィットの残差</translation>
    </message>
    <message>
        <source>edge jump (residual absorption)</source>
        <translation>エッジジャンプ (残余吸収)</translation>
    </message>
    <message>
        <source>rest (residual absorption)</source>
        <translation>残り (残余吸収)</translation>
    </message>
    <message>
        <source>ratio (residual absorption)</source>
        <translation>比 (残余吸収)</translation>
    </message>
    <message>
        <source>correlation of the elements</source>
        <translation>元素の相関</translation>
    </message>
    <message>
        <source>correlation above the threshold</source>
        <translation>しきい値以上の相関</translation>
    </message>
    <message>
        <location filename="../../panels/Analyzer.cpp" line="29"/>
        <source>Analyzing Spectrum</source>
        <translation>解析中のスペクトル</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerRefs.cpp" line="17"/>
        <source>Select Ref%1</source>
        <translation>参照%1を選択</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerMaps.cpp" line="29"/>
        <source>Energy Shift Map 1</source>
        <translation>エネルギーシフトマップ1</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerMaps.cpp" line="30"/>
        <source>Energy Shift Map 2</source>
        <translation>エネルギーシフトマップ2</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerRefs.cpp" line="18"/>
        <source>Reference Spectrum %1</source>
        <translation>参照スペクトル%1</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerRefs.cpp" line="32"/>
        <source>Remove this reference</source>
        <translation>この参照を削除</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerRefs.cpp" line="60"/>
        <source>analyzer_remove_LCF_std: the panel has no reference row %1</source>
        <translation>analyzer_remove_LCF_std: パネルに参照行 %1 はありません</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerRefs.cpp" line="64"/>
        <source>Reference row %1 is not removed while a 2D run is under way</source>
        <translation>2D 解析の実行中は参照行 %1 を削除しません</translation>
    </message>
    <message>
        <location filename="../../panels/Analyzer.cpp" line="58"/>
        <source>Stack Analysis...</source>
        <translation>スタック解析...</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp"/>
        <source>Constraint</source>
        <translation>制約</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp"/>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp"/>
        <source>Non-negative</source>
        <translation>非負</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp"/>
        <source>Non-negative and summing to one</source>
        <translation>非負かつ総和が1</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp"/>
        <source>the MLCF weights are amounts (edge jump × thickness), not fractions summing to one</source>
        <translation>MLCF の重みは量（吸収端ジャンプ × 厚さ）であり、総和が1になる分率ではありません</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp"/>
        <source>&quot;%1&quot; is refused in the MLCF mode: %2</source>
        <translation>&quot;%1&quot; は MLCF モードでは使えません: %2</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp"/>
        <source>Not in the MLCF mode: %1</source>
        <translation>MLCF モードでは使えません: %1</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp"/>
        <source>MLCF mode: the constraint &quot;%1&quot; does not apply, &quot;%2&quot; is used</source>
        <translation>MLCF モード: 制約 &quot;%1&quot; は使えないため、&quot;%2&quot; を使います</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp"/>
        <source>Squared R-factor</source>
        <translation>R因子（二乗）</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp"/>
        <source>Reduced χ²</source>
        <translation>換算χ²</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp"/>
        <source>Best subset</source>
        <translation>最良の組合せ</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp"/>
        <source>Best subset in 2D</source>
        <translation>2Dで最良の組合せ</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp"/>
        <source>Every subset of at most %1 used references fitted at each bin; the one with the least reduced χ² kept</source>
        <translation>各ビンで使用中の参照（最大%1個）のすべての組合せをフィットし、換算χ²が最小のものを残します</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp"/>
        <source>Combinatorial fit</source>
        <translation>組合せフィット</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp"/>
        <source>The largest subset of used references</source>
        <translation>使用中の参照の組合せの最大の大きさ</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp"/>
        <source>Squared R-factor %1, reduced χ² %2</source>
        <translation>R因子（二乗） %1、換算χ² %2</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp"/>
        <source>Subset</source>
        <translation>組合せ</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp"/>
        <source>Ref %1</source>
        <translation>参照 %1</translation>
    </message>
</context>
<context>
    <name>EOFSetup</name>
    <message>
        <location filename="../../panels/EOFSetup.cpp" line="56"/>
        <source>XAFS Data File (*.dat)</source>
        <translation>XAFSデータファイル (*.dat)</translation>
    </message>
    <message>
        <location filename="../../panels/EOFSetup.cpp" line="56"/>
        <source>Any Files (* *.*)</source>
        <translation>すべてのファイル (* *.*)</translation>
    </message>
    <message>
        <location filename="../../panels/EOFSetup.cpp" line="57"/>
        <source>Energy Reference File</source>
        <translation>エネルギー参照ファイル</translation>
    </message>
    <message>
        <location filename="../../panels/EOFSetup.cpp" line="39"/>
        <source>From the data file</source>
        <translation>データファイルから</translation>
    </message>
</context>
<context>
    <name>EShiftMapDialog</name>
    <message>
        <location filename="../../panels/EShiftMapDialog.cpp" line="14"/>
        <source>Energy Distribution Map File (*.emp)</source>
        <translation>エネルギーシフトマップファイル (*.emp)</translation>
    </message>
    <message>
        <location filename="../../panels/EShiftMapDialog.cpp" line="14"/>
        <source>Any Files (* *.*)</source>
        <translation>すべてのファイル (* *.*)</translation>
    </message>
</context>
<context>
    <name>Failure</name>
    <message>
        <location filename="../../panels/EOFSetup.cpp" line="277"/>
        <source>Ref file line %1 : no angle in %2 , skipped : %3</source>
        <translation>参照ファイルの %1 行目: %2 に角度がないため読み飛ばしました: %3</translation>
    </message>
    <message>
        <location filename="../../panels/EOFSetup.cpp" line="288"/>
        <source>angle(s) that give no energy (not finite, not between 0 and 180 degrees)</source>
        <translation>エネルギーにならない角度 (有限でない、または 0 度から 180 度の間にない)</translation>
    </message>
</context>
<context>
    <name>LCFReference</name>
    <message>
        <location filename="../../panels/LCFReference.cpp" line="9"/>
        <source>Show this reference&apos;s map</source>
        <translation>この参照のマップを表示</translation>
    </message>
    <message>
        <source>amount of %1</source>
        <translation>%1 の量</translation>
    </message>
    <message>
        <source>fraction of %1</source>
        <translation>%1 の割合</translation>
    </message>
</context>
<context>
    <name>SelectImgDialog</name>
    <message>
        <location filename="../../panels/SelectImgDialog.cpp" line="21"/>
        <source>RVNQ Files, IMG Files, Tiff Files (*.dat *.img *.tif *.tiff)</source>
        <translation>RVNQファイル, IMGファイル, Tiffファイル (*.dat *.img *.tif *.tiff)</translation>
    </message>
    <message>
        <location filename="../../panels/SelectImgDialog.cpp" line="22"/>
        <source>Any Files (* *.*)</source>
        <translation>すべてのファイル (* *.*)</translation>
    </message>
    <message>
        <location filename="../../panels/SelectImgDialog.cpp" line="20"/>
        <source>Image Files</source>
        <translation>画像ファイル</translation>
    </message>
</context>
<context>
    <name>XafsFileSelect</name>
    <message>
        <location filename="../../panels/XafsFileSelect.cpp" line="18"/>
        <source>XAFS Data File (*.dat)</source>
        <translation>XAFSデータファイル (*.dat)</translation>
    </message>
    <message>
        <location filename="../../panels/XafsFileSelect.cpp" line="18"/>
        <source>Any Files (* *.*)</source>
        <translation>すべてのファイル (* *.*)</translation>
    </message>
    <message>
        <location filename="../../panels/XafsFileSelect.cpp" line="20"/>
        <source>XAFS Data File</source>
        <translation>XAFSデータファイル</translation>
    </message>
</context>
<context>
    <name>StackAnalysis</name>
    <message>
        <location filename="../../panels/StackAnalysis.cpp" line="17"/>
        <source>Component</source>
        <translation>成分</translation>
    </message>
    <message>
        <location filename="../../panels/StackAnalysis.cpp" line="17"/>
        <source>log10 λ</source>
        <translation>log10 λ</translation>
    </message>
    <message>
        <location filename="../../panels/StackAnalysis.cpp" line="18"/>
        <location filename="../../panels/StackAnalysis.cpp" line="19"/>
        <source>Energy (eV)</source>
        <translation>エネルギー (eV)</translation>
    </message>
    <message>
        <location filename="../../panels/StackAnalysis.cpp" line="18"/>
        <source>Eigen-spectra</source>
        <translation>固有スペクトル</translation>
    </message>
    <message>
        <location filename="../../panels/StackAnalysis.cpp" line="19"/>
        <source>Cluster spectra</source>
        <translation>クラスタースペクトル</translation>
    </message>
    <message>
        <location filename="../../panels/StackAnalysis.cpp" line="36"/>
        <source>Save Eigenvalue Table</source>
        <translation>固有値表の保存</translation>
    </message>
    <message>
        <location filename="../../panels/StackAnalysis.cpp" line="39"/>
        <source>Save Cluster Spectra</source>
        <translation>クラスタースペクトルの保存</translation>
    </message>
    <message>
        <location filename="../../panels/StackAnalysis.cpp" line="42"/>
        <source>Folder for the Cluster Spectra</source>
        <translation>クラスタースペクトルのフォルダー</translation>
    </message>
    <message>
        <location filename="../../panels/StackAnalysis.cpp" line="65"/>
        <source>CSV File (*.csv)</source>
        <translation>CSV ファイル (*.csv)</translation>
    </message>
    <message>
        <location filename="../../panels/StackAnalysis.cpp" line="65"/>
        <source>Any Files (* *.*)</source>
        <translation>すべてのファイル (* *.*)</translation>
    </message>
    <message>
        <location filename="../../panels/StackAnalysis.cpp" line="163"/>
        <source>Indicator (IND): %1, elbow: %2</source>
        <translation>指標関数 (IND): %1、エルボー: %2</translation>
    </message>
    <message>
        <location filename="../../panels/StackAnalysis.cpp" line="165"/>
        <source>%1 bins, %2 left out</source>
        <translation>%1 ビン、除外 %2</translation>
    </message>
    <message>
        <location filename="../../panels/StackAnalysis.cpp" line="183"/>
        <source>Members: %1</source>
        <translation>メンバー数: %1</translation>
    </message>
    <message>
        <location filename="../../panels/StackAnalysis.cpp"/>
        <source>Jump threshold:</source>
        <translation>ジャンプしきい値:</translation>
    </message>
    <message>
        <location filename="../../panels/StackAnalysis.cpp"/>
        <source>Normalised values: a bin whose edge jump is not above this many times its pre-edge noise is left out</source>
        <translation>規格化した値: エッジジャンプがプレエッジノイズのこの倍数以下のビンは除外されます</translation>
    </message>
    <message>
        <location filename="../../panels/StackAnalysis.cpp"/>
        <source>IND suggests %1, more than the %2 score maps kept</source>
        <translation>IND の示唆は %1 で、保持したスコアマップ数 %2 を超えています</translation>
    </message>
    <message>
        <location filename="../../panels/StackAnalysis.cpp"/>
        <source>Keep %1 Score Maps</source>
        <translation>スコアマップを %1 個保持</translation>
    </message>
</context>
</TS>
