<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Analyzer</name>
    <message>
        <source>Fit the spectrum at the cursor with every subset of the used references, best first</source>
        <translation>カーソル位置のスペクトルを使用中の参照のすべての部分集合でフィットします (良い順)</translation>
    </message>
    <message>
        <source>Show the map of each bin's best subset of references, named in its legend</source>
        <translation>各ビンの参照の最良部分集合のマップを表示します (凡例に名前)</translation>
    </message>
    <message>
        <source>Show the map of the reduced χ² of a constrained or best-subset 2D run</source>
        <translation>制約付きまたは最良部分集合の 2D 実行の換算 χ² マップを表示します</translation>
    </message>
    <message>
        <source>Show the map of the squared R-factor of a constrained or best-subset 2D run</source>
        <translation>制約付きまたは最良部分集合の 2D 実行の R 因子の二乗マップを表示します</translation>
    </message>
    <message>
        <source>What the LCF weights must obey: nothing, not below 0, or not below 0 and summing to 1</source>
        <translation>LCF の重みの制約: なし、0 以上、または 0 以上で和が 1</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp" line="60"/>
        <source>Any Files (* *.*)</source>
        <translation>すべてのファイル (* *.*)</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp" line="60"/>
        <source>CSV File (*.csv)</source>
        <translation>CSV ファイル (*.csv)</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp" line="60"/>
        <source>The last 2D LCF run's weights, squared R-factor and reduced χ² of every bin, as a CSV table</source>
        <translation>直前の 2D LCF 実行の各ビンの重み・R 因子の二乗・換算 χ² を CSV 表として保存</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp" line="60"/>
        <source>Save Weights Table</source>
        <translation>重み表の保存</translation>
    </message>
    <message>
        <location filename="../../panels/AnalyzerConstraint.cpp" line="60"/>
        <source>Save Weights</source>
        <translation>重みの保存</translation>
    </message>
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
        <location filename="../../panels/Analyzer.cpp"/>
        <source>Edge and White Line...</source>
        <translation>吸収端とホワイトライン...</translation>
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
        <source>The cluster spectra each scaled from 0 to 1: clusters that differ only in thickness lie on one another</source>
        <translation>各クラスタースペクトルを 0〜1 に規格化: 厚さだけが異なるクラスターは重なります</translation>
    </message>
    <message>
        <source>(the first component mostly holds the thickness)</source>
        <translation>(第 1 成分は主に厚さを表します)</translation>
    </message>
    <message>
        <source>Scaled 0 to 1</source>
        <translation>0〜1 に規格化</translation>
    </message>
    <message>
        <source>Show the chosen map in the image view</source>
        <translation>選んだマップを画像表示に表示します</translation>
    </message>
    <message>
        <source>The distance of each bin's scores from its cluster's centre</source>
        <translation>各ビンのスコアとそのクラスター中心との距離</translation>
    </message>
    <message>
        <source>The cluster map, clusters numbered from 1</source>
        <translation>クラスターマップ (クラスターは 1 から番号付け)</translation>
    </message>
    <message>
        <source>The number of the score map</source>
        <translation>スコアマップの番号</translation>
    </message>
    <message>
        <source>A score map, numbered from 1</source>
        <translation>スコアマップ (1 から番号付け)</translation>
    </message>
    <message>
        <source>Write the cluster spectra as reference files and use them in the analysis panel's reference rows</source>
        <translation>クラスタースペクトルを参照ファイルとして書き出し、解析パネルの参照行で使います</translation>
    </message>
    <message>
        <source>Save the cluster spectra as a CSV table</source>
        <translation>クラスタースペクトルを CSV 表として保存します</translation>
    </message>
    <message>
        <source>The mean spectrum of each cluster, in the cluster map's colours</source>
        <translation>各クラスターの平均スペクトル (クラスターマップの色)</translation>
    </message>
    <message>
        <source>Stop the clustering</source>
        <translation>クラスタリングを停止します</translation>
    </message>
    <message>
        <source>k-means clusters of the bins' scores</source>
        <translation>ビンのスコアの k-means クラスター</translation>
    </message>
    <message>
        <source>Leave out the first component, which mostly holds the thickness (the mean absorption), so that the clusters follow the spectra's shape</source>
        <translation>第 1 成分 (主に厚さ、すなわち平均吸収) を除き、クラスターがスペクトルの形に従うようにします</translation>
    </message>
    <message>
        <source>γ: the scores weighted by the eigenvalues to this power (0: unweighted)</source>
        <translation>γ: スコアを固有値のこの冪で重み付けします (0: 重みなし)</translation>
    </message>
    <message>
        <source>The seed of the random starts: the same seed gives the same clusters</source>
        <translation>乱数初期値のシード。同じシードは同じクラスターを与えます</translation>
    </message>
    <message>
        <source>The number of clusters (k)</source>
        <translation>クラスター数 (k)</translation>
    </message>
    <message>
        <source>The number of components the clusters use (S)</source>
        <translation>クラスタリングに使う成分数 (S)</translation>
    </message>
    <message>
        <source>The first eigen-spectra</source>
        <translation>最初の固有スペクトル</translation>
    </message>
    <message>
        <source>log10 of each eigenvalue; a click on a component sets the number of components</source>
        <translation>各固有値の log10。成分をクリックすると成分数を設定します</translation>
    </message>
    <message>
        <source>Save the eigenvalues and the indicator as a CSV table</source>
        <translation>固有値と指標を CSV 表として保存します</translation>
    </message>
    <message>
        <source>Stop the components' pass</source>
        <translation>主成分の計算を停止します</translation>
    </message>
    <message>
        <source>The principal components of the region's bins</source>
        <translation>領域のビンの主成分</translation>
    </message>
    <message>
        <source>How many score maps are kept (K); the clustering uses at most these</source>
        <translation>保持するスコアマップの数 (K)。クラスタリングはこの数までを使います</translation>
    </message>
    <message>
        <source>Subtract the mean spectrum before the decomposition</source>
        <translation>分解の前に平均スペクトルを差し引きます</translation>
    </message>
    <message>
        <source>Raw absorbance or normalised spectra of the bins</source>
        <translation>ビンの生の吸光度または規格化スペクトル</translation>
    </message>
    <message>
        <source>The highest energy of the window, eV</source>
        <translation>窓の最高エネルギー (eV)</translation>
    </message>
    <message>
        <source>The lowest energy of the window, eV</source>
        <translation>窓の最低エネルギー (eV)</translation>
    </message>
    <message>
        <source>Use every energy of the I1 stack; From and To show its range</source>
        <translation>I1 スタックの全エネルギーを使用します。From と To はその範囲を示します</translation>
    </message>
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
    <message>
        <source>Keep as many score maps as the suggestion needs and find the components again</source>
        <translation>推奨数に必要なだけのスコアマップを保持し、主成分を求め直します</translation>
    </message>
    <message>
        <source>With the cluster start only</source>
        <translation>クラスターからの開始でのみ使います</translation>
    </message>
    <message>
        <source>Stops when J falls by less than this part over 10 iterations</source>
        <translation>J の 10 回の反復での減少がこの割合より小さくなると停止します</translation>
    </message>
    <message>
        <source>The spectra are fitted on every n-th bin; automatic: all up to 262144 bins</source>
        <translation>スペクトルは n 個おきのビンでフィットします。自動: 262144 ビンまではすべて</translation>
    </message>
    <message>
        <source>The number of non-negative components (k); 0: as many as the start has</source>
        <translation>非負成分の数 (k)。0: 開始に使うスペクトルと同じ数</translation>
    </message>
    <message>
        <source>The spectra the components start from: the cluster spectra, the first components made non-negative or the reference rows in use</source>
        <translation>成分の開始スペクトル: クラスタースペクトル、非負にした最初の主成分、または使用中の参照行</translation>
    </message>
    <message>
        <source>λ_sparse: the weight of the sum of the maps, which keeps them sparse</source>
        <translation>λ_sparse: マップの総和の重み (マップを疎に保ちます)</translation>
    </message>
    <message>
        <source>The most iterations</source>
        <translation>反復回数の上限</translation>
    </message>
    <message>
        <source>The non-negative spectra and maps of the region&apos;s bins</source>
        <translation>領域のビンの非負スペクトルとマップを求めます</translation>
    </message>
    <message>
        <source>Stop the non-negative components</source>
        <translation>非負成分の計算を停止します</translation>
    </message>
    <message>
        <source>The non-negative spectra, the largest share first</source>
        <translation>非負スペクトル (割合の大きい順)</translation>
    </message>
    <message>
        <source>log10 of J at the start and after each iteration</source>
        <translation>開始時と各反復後の J の log10</translation>
    </message>
    <message>
        <source>Save the non-negative spectra as a CSV table</source>
        <translation>非負スペクトルを CSV 表として保存します</translation>
    </message>
    <message>
        <source>Write the non-negative spectra as reference files and use them in the analysis panel&apos;s reference rows</source>
        <translation>非負スペクトルを参照ファイルとして書き出し、解析パネルの参照行で使います</translation>
    </message>
    <message>
        <source>A non-negative map, numbered from 1</source>
        <translation>非負マップ (1 から番号付け)</translation>
    </message>
    <message>
        <source>The number of the non-negative map</source>
        <translation>非負マップの番号</translation>
    </message>
    <message>
        <source>Each bin&apos;s squared residual of the non-negative components over the window</source>
        <translation>ウィンドウでの各ビンの非負成分の二乗残差</translation>
    </message>
</context>
<context>
    <name>EdgeWhiteLine</name>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>Edge and White Line</source>
        <translation>吸収端とホワイトライン</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>quadratic</source>
        <translation>二次式</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>cubic</source>
        <translation>三次式</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>direct</source>
        <translation>最大点</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>Run</source>
        <translation>実行</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>White-line energy</source>
        <translation>ホワイトラインのエネルギー</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>White-line height</source>
        <translation>ホワイトラインの高さ</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>Edge at half the jump</source>
        <translation>ジャンプの半分での吸収端</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>Edge at half the white line</source>
        <translation>ホワイトラインの半分での吸収端</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>Edge by the derivative</source>
        <translation>微分による吸収端</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>Edge by the area</source>
        <translation>面積による吸収端</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>Edge jump</source>
        <translation>エッジジャンプ</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>Status</source>
        <translation>状態</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>Edge window</source>
        <translation>吸収端の範囲</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>White-line window</source>
        <translation>ホワイトラインの範囲</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>White line by</source>
        <translation>ホワイトラインの求め方</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>Mask threshold (× pre-edge rms)</source>
        <translation>マスクのしきい値 (× プレエッジの rms)</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>Map</source>
        <translation>マップ</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>No values</source>
        <translation>値がありません</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>%1 to %2%3</source>
        <translation>%1 ～ %2%3</translation>
    </message>
    <message>
        <location filename="../../panels/EdgeWhiteLine.cpp"/>
        <source>White line %1 eV (height %2); edge at half the jump %3 eV, at half the white line %4 eV, by the derivative %5 eV, by the area %6 eV; jump %7; status %8</source>
        <translation>ホワイトライン %1 eV (高さ %2)、ジャンプの半分での吸収端 %3 eV、ホワイトラインの半分での吸収端 %4 eV、微分による吸収端 %5 eV、面積による吸収端 %6 eV、ジャンプ %7、状態 %8</translation>
    </message>
</context>
</TS>
