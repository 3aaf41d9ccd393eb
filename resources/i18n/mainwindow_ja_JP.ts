<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Body</name>
    <message>
        <location filename="../../mainwindow/PhaseWiring.cpp" line="170"/>
        <source>Error</source>
        <translation>誤差</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseWiring.cpp" line="170"/>
        <source>Cluster</source>
        <translation>クラスター</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseWiring.cpp" line="170"/>
        <source>Score %1</source>
        <translation>スコア %1</translation>
    </message>
    <message>
        <source>Non-negative %1</source>
        <translation>非負成分 %1</translation>
    </message>
    <message>
        <source>Residual</source>
        <translation>残差</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyRuns.cpp" line="63"/>
        <source>Stopped after %1 of %2 bins: the maps keep those</source>
        <translation>%2 ビン中 %1 ビンで停止しました: マップはそれらを保持します</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="203"/>
        <source>Total I0 of I1</source>
        <translation>I1 の総 I0</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="204"/>
        <source>Total I0 of I0</source>
        <translation>I0 の総 I0</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="324"/>
        <source>Save Image</source>
        <translation>画像保存</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="329"/>
        <source>Save Data</source>
        <translation>データ保存</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="340"/>
        <source>Save Each Spectrum</source>
        <translation>各点のスペクトル保存</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="119"/>
        <source>Set All</source>
        <translation>一括適用</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="187"/>
        <source>I1 Data</source>
        <translation>I1 データ</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="189"/>
        <source>I0 Data</source>
        <translation>I0 データ</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="291"/>
        <source>Spectrum at the position</source>
        <translation>現在位置のスペクトル</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="153"/>
        <source>BG File</source>
        <translation>バックグラウンドファイル</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="155"/>
        <source>BG Specturm</source>
        <translation>バックグラウンドスペクトル</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="103"/>
        <source>RVNQ Files, IMG Files, Tiff Files (*.dat *.img *.tif *.tiff)</source>
        <translation>RVNQファイル, IMGファイル, Tiffファイル (*.dat *.img *.tif *.tiff)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="104"/>
        <location filename="../../mainwindow/Body.cpp" line="323"/>
        <location filename="../../mainwindow/Body.cpp" line="339"/>
        <location filename="../../mainwindow/BodyExport.cpp" line="118"/>
        <location filename="../../mainwindow/BodyExport.cpp" line="120"/>
        <source>Any Files (* *.*)</source>
        <translation>すべてのファイル (* *.*)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="323"/>
        <source>Image File (*.png)</source>
        <translation>画像ファイル (*.png)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="339"/>
        <source>XAFS Spectra (*.dat)</source>
        <translation>XAFSスペクトル (*.dat)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="197"/>
        <source>HDF5 Stacks (*.h5 *.hdf5 *.nxs)</source>
        <translation>HDF5スタック (*.h5 *.hdf5 *.nxs)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="198"/>
        <source>Stack Headers (*.hdr)</source>
        <translation>スタックヘッダー (*.hdr)</translation>
    </message>
    <message>
        <source>Xradia Files (*.txrm *.xrm)</source>
        <translation>Xradia ファイル (*.txrm *.xrm)</translation>
    </message>
    <message>
        <source>Pixel size %1 µm</source>
        <translation>ピクセルサイズ %1 µm</translation>
    </message>
    <message>
        <source>Pixel size %1 × %2 µm</source>
        <translation>ピクセルサイズ %1 × %2 µm</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="200"/>
        <source>I0 Spectra (*.xsp)</source>
        <translation>I0スペクトル (*.xsp)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyExport.cpp" line="118"/>
        <source>Tiff File (*.tif)</source>
        <translation>Tiffファイル (*.tif)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyExport.cpp" line="120"/>
        <source>Data File (*.dat)</source>
        <translation>データファイル (*.dat)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="105"/>
        <source>Dark Image</source>
        <translation>ダーク画像</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="154"/>
        <source>BG Spectrum</source>
        <translation>バックグラウンドスペクトル</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="191"/>
        <source>I1 Images</source>
        <translation>I1 画像</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="192"/>
        <source>I0 Images</source>
        <translation>I0 画像</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="275"/>
        <source>Save Energy Shift Map</source>
        <translation>エネルギーシフトマップ保存</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="276"/>
        <source>Load Energy Shift Map</source>
        <translation>エネルギーシフトマップ読込</translation>
    </message>
    <message>
        <location filename="../../mainwindow/MapExport.cpp" line="44"/>
        <source>No map to write to %1</source>
        <translation>%1 に書き出すマップがありません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyCommandsFiles.cpp" line="54"/>
        <source>Can not open folder %1</source>
        <translation>フォルダ %1 を開けません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/MapExport.cpp" line="119"/>
        <source>No colour scale to write to %1</source>
        <translation>%1 に書き出すカラースケールがありません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/MapExport.cpp" line="107"/>
        <source>No picture to write to %1</source>
        <translation>%1 に書き出す画像がありません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/MapExport.cpp" line="248"/>
        <source>Save Flat Dark: no image loaded, flat.dat and dark.dat not written</source>
        <translation>Save Flat Dark: 画像が読み込まれていないため、flat.dat と dark.dat は書き出していません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyWorkflows.cpp" line="41"/>
        <source>the residual absorption maps</source>
        <translation>残差吸収マップ</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyRuns.cpp" line="176"/>
        <source>2D LCF needs the LCF mode</source>
        <translation>2D LCF には LCF モードが必要です</translation>
    </message>
    <message>
        <location filename="../../mainwindow/LcfRun.cpp"/>
        <source>2D MLCF not run: %1</source>
        <translation>2D MLCF を実行しません: %1</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyRuns.cpp" line="176"/>
        <source>2D element analysis needs the element mode</source>
        <translation>2D 元素解析には元素モードが必要です</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyRuns.cpp" line="191"/>
        <source>the 2D LCF maps</source>
        <translation>2D LCF マップ</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyRuns.cpp" line="191"/>
        <source>the 2D element maps</source>
        <translation>2D 元素マップ</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyRuns.cpp" line="275"/>
        <source>2D run ended: the analysis mode was changed</source>
        <translation>解析モードが変更されたため、2D 解析を終了しました</translation>
    </message>
    <message>
        <location filename="../../mainwindow/CalibrationMapFiles.cpp" line="293"/>
        <source>Energy map size %1 x %2 is larger than %3 x %3 and no image fixes the size, file refused : %4</source>
        <translation>エネルギーマップのサイズ %1 x %2 が %3 x %3 を超え、サイズを決める画像もないため、ファイルを読み込みません: %4</translation>
    </message>
    <message>
        <location filename="../../mainwindow/CalibrationMapFiles.cpp" line="350"/>
        <source>value(s) that give no finite energy shift, read as an offset of 0</source>
        <translation>有限のエネルギーシフトにならない値 (オフセット 0 として読み込み)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="405"/>
        <source>Results not saved. Quit anyway?</source>
        <translation>結果が保存されていません。終了しますか？</translation>
    </message>
    <message>
        <location filename="../../mainwindow/Body.cpp" line="220"/>
        <source>All supported files (%1)</source>
        <translation>対応するすべてのファイル (%1)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyWindows.cpp" line="154"/>
        <source>Save Results (HDF5)</source>
        <translation>結果の保存 (HDF5)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyWindows.cpp" line="159"/>
        <source>HDF5 Files (*.h5 *.hdf5)</source>
        <translation>HDF5 ファイル (*.h5 *.hdf5)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyWindows.cpp" line="196"/>
        <location filename="../../mainwindow/MapExport.cpp" line="164"/>
        <source>Saved %1</source>
        <translation>保存しました: %1</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyWindows.cpp" line="2"/>
        <source>About %1</source>
        <translation>%1 について</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyWindows.cpp" line="252"/>
        <source>&lt;p&gt;&lt;b&gt;%1&lt;/b&gt; %2&lt;/p&gt;&lt;p&gt;Imaging X-ray absorption spectroscopy: absorption spectra and maps from stacks of images taken at many X-ray energies.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;%1&lt;/b&gt; %2&lt;/p&gt;&lt;p&gt;イメージング X 線吸収分光: 多数の X 線エネルギーで撮った画像のスタックから吸収スペクトルとマップを求めます。&lt;/p&gt;</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyWindows.cpp" line="43"/>
        <source>Batch Guide</source>
        <translation>バッチの手引き</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyCommandsPhase.cpp" line="35"/>
        <source>%1: no principal components yet: run pca_exec first</source>
        <translation>%1: 主成分がまだありません: 先に pca_exec を実行してください</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyCommandsPhase.cpp" line="43"/>
        <source>%1: %2 is out of its range %3 to %4, nothing changed</source>
        <translation>%1: %2 は範囲 %3 ～ %4 の外です。何も変更していません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyPhase.cpp" line="240"/>
        <source>left out</source>
        <translation>除外</translation>
    </message>
    <message>
        <location filename="../../mainwindow/MapRuns.cpp"/>
        <source>2D best-subset LCF needs 1 to %1 used references</source>
        <translation>2D最良組合せLCFには使用中の参照が1〜%1個必要です</translation>
    </message>
    <message>
        <location filename="../../mainwindow/MapRuns.cpp"/>
        <source>analyzer_set_LCF_constraint: 0, 1 or 2, not &quot;%1&quot;</source>
        <translation>analyzer_set_LCF_constraint: 0、1、2のいずれかで、&quot;%1&quot;ではありません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyCommandsDisplay.cpp"/>
        <source>view_square_pixels: 0 or 1, not &quot;%1&quot;</source>
        <translation>view_square_pixels: 0 か 1 で、&quot;%1&quot; ではありません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyStacks.cpp"/>
        <source>Row %1</source>
        <translation>行 %1</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyStacks.cpp"/>
        <source>Column %1</source>
        <translation>列 %1</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyStacks.cpp"/>
        <source>I1 image at %1 eV</source>
        <translation>I1 画像 %1 eV</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyStacks.cpp"/>
        <source>I0 image at %1 eV</source>
        <translation>I0 画像 %1 eV</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyStacks.cpp"/>
        <source>ln(I0/I1) of %1 × %2 px</source>
        <translation>ln(I0/I1)、%1 × %2 px</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyStacks.cpp"/>
        <source>sum of %1 × %2 px</source>
        <translation>%1 × %2 px の和</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyStacks.cpp"/>
        <source>not the map shown</source>
        <translation>表示中のマップではない</translation>
    </message>
    <message>
        <location filename="../../mainwindow/MapRuns.cpp"/>
        <source>a 2D run is under way, nothing written</source>
        <translation>2D解析の実行中のため、何も書き出しません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/MapRuns.cpp"/>
        <source>no file named, nothing written</source>
        <translation>ファイル名がないため、何も書き出しません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/MapRuns.cpp"/>
        <source>no 2D LCF run has made weights yet, nothing written</source>
        <translation>2D LCFの重みがまだないため、何も書き出しません</translation>
    </message>
    <message>
        <source>Residual absorption run: %1 bins in %2 s, maps edge jump, rest, ratio</source>
        <translation>残存吸収解析: %1 ビン, %2 秒, マップ 吸収端ジャンプ, 残り, 比</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyCommandsPhase.cpp"/>
        <source>%1: &quot;%2&quot; is not a number, nothing changed</source>
        <translation>%1: &quot;%2&quot; は数値ではありません。何も変更していません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyCommandsPhase.cpp"/>
        <source>%1: %2 is not a whole number, nothing changed</source>
        <translation>%1: %2 は整数ではありません。何も変更していません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/BodyCommandsPhase.cpp"/>
        <source>%1: %2 is more than the %3 score maps kept (K); keep more with pca_set_score_count and run pca_exec again, nothing changed</source>
        <translation>%1: %2 は保持したスコアマップ数 %3 (K) を超えています。pca_set_score_count で増やして pca_exec をやり直してください。何も変更していません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseWiring.cpp"/>
        <source>Cluster spectra as references: %1 of the %2 files in %3 could not be read back</source>
        <translation>参照としてのクラスタスペクトル: %3 の %2 個のファイルのうち %1 個を読み戻せませんでした</translation>
    </message>
    <message>
        <source>SorbentineC</source>
        <translation>SorbentineC（ソルベンティン C）</translation>
    </message>
    <message>
        <source>SorbentineD</source>
        <translation>SorbentineD（ソルベンティン D）</translation>
    </message>
</context>
<context>
    <name>CalibCtrl</name>
    <message>
        <location filename="../../mainwindow/CalibCtrl.cpp" line="23"/>
        <source>Select Std.</source>
        <translation>標準を選択</translation>
    </message>
</context>
<context>
    <name>PhaseRuns</name>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="169"/>
        <source>Stack analysis: the region holds no bins</source>
        <translation>スタック解析: 領域にビンがありません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="188"/>
        <source>Stack analysis: no energy of the stack lies in the window %1 to %2 eV</source>
        <translation>スタック解析: %1 ～ %2 eV の範囲にスタックのエネルギーがありません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="276"/>
        <source>Stack analysis: the number of score maps must be 1 to %1</source>
        <translation>スタック解析: スコアマップの数は 1 ～ %1 にしてください</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="278"/>
        <source>Stack analysis: the window&apos;s start lies above its end</source>
        <translation>スタック解析: 範囲の始点が終点より大きくなっています</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="281"/>
        <source>Stack analysis needs I1 images</source>
        <translation>スタック解析には I1 画像が必要です</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="348"/>
        <source>Stack analysis: every bin of the region has a value that is not finite in the window</source>
        <translation>スタック解析: 領域のすべてのビンが範囲内に有限でない値を持っています</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="354"/>
        <source>Stack analysis: the eigen-decomposition did not converge</source>
        <translation>スタック解析: 固有値分解が収束しませんでした</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="380"/>
        <source>Stack analysis: %1 of %2 bins left out (a value that is not finite)</source>
        <translation>スタック解析: %2 個中 %1 個のビンを除外しました (有限でない値)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="437"/>
        <source>Principal components of %1 bins over %2 energies: %3 suggested by IND, scree elbow at %4, %5 bins left out</source>
        <translation>主成分 (%1 ビン, %2 エネルギー): IND による推奨 %3, スクリープロットの肘 %4, 除外 %5 ビン</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="461"/>
        <source>Clusters need a component analysis first</source>
        <translation>クラスタリングには先に主成分分析が必要です</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="468"/>
        <source>Clusters: the weighting exponent must lie between 0 and 1</source>
        <translation>クラスタ: 重みの指数は 0 ～ 1 にしてください</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="471"/>
        <source>Clusters: the number of clusters must be 1 to %1</source>
        <translation>クラスタ: クラスタ数は 1 ～ %1 にしてください</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="474"/>
        <source>Clusters: %1 components asked (from component %2 on), the analysis kept the scores of %3: ask for fewer components or keep more score maps</source>
        <translation>クラスタ: 成分 %2 から %1 個の成分が指定されましたが、解析が保持したスコアは %3 個です。成分を減らすか、スコアマップを増やしてください</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="480"/>
        <source>Clusters: %1 clusters asked of %2 bins</source>
        <translation>クラスタ: %2 個のビンに %1 個のクラスタが指定されました</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="484"/>
        <source>Clusters: component %1 has no variance to weight</source>
        <translation>クラスタ: 成分 %1 には重み付けする分散がありません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="498"/>
        <source>Clusters: the stack changed since the component analysis; analyse it again</source>
        <translation>クラスタ: 主成分分析の後にスタックが変わりました。もう一度解析してください</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="680"/>
        <source>Clusters: %1 clusters on %2 components of %3 bins, sizes %4</source>
        <translation>クラスタ: %3 ビン, %2 成分で %1 クラスタ, サイズ %4</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="732"/>
        <source>No component analysis to save in %1</source>
        <translation>%1 に保存する主成分分析がありません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="753"/>
        <source>No clusters to save in %1</source>
        <translation>%1 に保存するクラスタがありません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="777"/>
        <source>No cluster spectra to write into %1</source>
        <translation>%1 に書き込むクラスタスペクトルがありません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="781"/>
        <source>Can&apos;t make the folder %1</source>
        <translation>フォルダ %1 を作成できません</translation>
    </message>
    <message>
        <location filename="../../mainwindow/PhaseRuns.cpp" line="795"/>
        <source>Cluster %1 has no spectrum to write into %2</source>
        <translation>クラスタ %1 には %2 に書き込むスペクトルがありません</translation>
    </message>
    <message>
        <location filename="../../runs/PhaseRuns.cpp"/>
        <source>Stack analysis: the jump threshold must lie between 0 and %1</source>
        <translation>スタック解析: ジャンプしきい値は 0 ～ %1 でなければなりません</translation>
    </message>
    <message>
        <location filename="../../runs/PhaseRuns.cpp"/>
        <source>the scores of %1 bins on %2 components</source>
        <translation>%1 個のビンの %2 成分のスコア</translation>
    </message>
    <message>
        <location filename="../../runs/PhaseRuns.cpp"/>
        <source>Stack analysis: no bin of the region has an edge jump above %1 times its pre-edge noise; lower the jump threshold</source>
        <translation>スタック解析: 領域のどのビンもエッジジャンプがプレエッジノイズの %1 倍を超えていません。ジャンプしきい値を下げてください</translation>
    </message>
    <message>
        <location filename="../../runs/PhaseRuns.cpp"/>
        <source>Stack analysis: %1 of %2 bins left out (an edge jump not above %3 times the pre-edge noise)</source>
        <translation>スタック解析: %2 個中 %1 個のビンを除外しました (エッジジャンプがプレエッジノイズの %3 倍以下)</translation>
    </message>
    <message>
        <location filename="../../runs/PhaseRuns.cpp"/>
        <source>Stack analysis: IND suggests %1 components, the analysis kept the scores of %2: the clusters take %2 unless more score maps are kept</source>
        <translation>スタック解析: IND は %1 成分を示唆していますが、解析が保持したスコアは %2 個です。スコアマップを増やさない限りクラスタは %2 成分を使います</translation>
    </message>
    <message>
        <location filename="../../runs/PhaseRuns.cpp"/>
        <source>%1 clusters of %2 bins on %3 components</source>
        <translation>%2 個のビンの %3 成分上の %1 個のクラスタ</translation>
    </message>
    <message>
        <location filename="../../runs/PhaseRuns.cpp"/>
        <source>Clusters: only %1 of the %2 clusters hold bins (the bins&apos; scores take fewer distinct values than clusters); ask for at most %1 clusters</source>
        <translation>クラスタ: %2 個のクラスタのうちビンを含むのは %1 個だけです (ビンのスコアの異なる値がクラスタ数より少ない)。クラスタ数を %1 以下にしてください</translation>
    </message>
    <message>
        <location filename="../../runs/PhaseRuns.cpp"/>
        <source>Cluster %1&apos;s spectrum over %2 energies cannot be normalised (no pre-edge and post-edge to fit lines to): no reference file written into %3</source>
        <translation>クラスタ %1 のスペクトル (%2 エネルギー) は規格化できません (直線を当てはめるプレエッジとポストエッジがありません): %3 に参照ファイルを書き込んでいません</translation>
    </message>
</context>
<context>
    <name>SaveDataCfg</name>
    <message>
        <location filename="../../mainwindow/SaveDataCfg.cpp" line="29"/>
        <source>Save Results (HDF5)</source>
        <translation>結果の保存 (HDF5)</translation>
    </message>
</context>
<context>
    <name>ImageStacks</name>
    <message>
        <source>The %1 energies fall: %2 is at a lower energy than the image before it; the images stay in the order given</source>
        <translation>%1 のエネルギーが下がっています: %2 はその前の画像より低いエネルギーです。画像は与えられた順のままです</translation>
    </message>
    <message>
        <source>load stopped, nothing loaded, in %1 s</source>
        <translation>読み込みを停止しました。画像は読み込まれていません (%1 秒)</translation>
    </message>
</context>
<context>
    <name>Failure</name>
    <message>
        <source>The I0 spectrum does not fit the I1 images (%1) : %2</source>
        <translation>I0 スペクトルが I1 画像に合いません (%1): %2</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>メモリーが足りません</translation>
    </message>
    <message>
        <source>The new I1 image %1 is %2, the I0 image %3 is %4: the I0 images are cleared</source>
        <translation>新しい I1 画像 %1 は %2、I0 画像 %3 は %4 です: I0 画像を消去しました</translation>
    </message>
    <message>
        <source>The new I1 image %1 is %2, the dark image %3 is %4: the dark image is cleared</source>
        <translation>新しい I1 画像 %1 は %2、ダーク画像 %3 は %4 です: ダーク画像を消去しました</translation>
    </message>
</context>
<context>
    <name>ImageStacks</name>
    <message>
        <source>no image loaded, in %1 s</source>
        <translation>画像は読み込まれませんでした (%1 秒)</translation>
    </message>
    <message>
        <source>%1 image of %2 × %3 loaded, %4 eV, in %5 s</source>
        <translation>%2 × %3 の画像 %1 枚を読み込みました, %4 eV, %5 秒</translation>
    </message>
    <message>
        <source>%1 images of %2 × %3 loaded, %4 eV, in %5 s</source>
        <translation>%2 × %3 の画像 %1 枚を読み込みました, %4 eV, %5 秒</translation>
    </message>
    <message>
        <source>energies in %1, by their values (no units attribute)</source>
        <translation>エネルギーは値から %1 (units 属性なし)</translation>
    </message>
    <message>
        <source>energies in %1, by their values (units &quot;%2&quot; not known)</source>
        <translation>エネルギーは値から %1 (units &quot;%2&quot; は不明)</translation>
    </message>
    <message>
        <source>energies in %1, the layout&apos;s default (no units attribute)</source>
        <translation>エネルギーはレイアウトの既定の %1 (units 属性なし)</translation>
    </message>
    <message>
        <source>energies in %1, the layout&apos;s default (units &quot;%2&quot; not known)</source>
        <translation>エネルギーはレイアウトの既定の %1 (units &quot;%2&quot; は不明)</translation>
    </message>
</context>
<context>
    <name>ElementRun</name>
    <message>
        <source>Element run: %1 bins in %2 s, %3 elements</source>
        <translation>元素解析: %1 ビン, %2 秒, 元素 %3 個</translation>
    </message>
</context>
<context>
    <name>LcfRun</name>
    <message>
        <source>LCF run: %1 bins in %2 s, %3 references, maps %4</source>
        <translation>LCF解析: %1 ビン, %2 秒, 参照 %3 個, マップ %4</translation>
    </message>
</context>
<context>
    <name>Calibration</name>
    <message>
        <source>Calibration: %1 bins in %2 s, shifts %3 to %4 eV</source>
        <translation>エネルギー較正: %1 ビン, %2 秒, シフト %3 ～ %4 eV</translation>
    </message>
</context>
<context>
    <name>PhaseWiring</name>
    <message>
        <source>Phase Map</source>
        <translation>相マップ</translation>
    </message>
</context>
</TS>
