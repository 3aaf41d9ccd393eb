<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Failure</name>
    <message>
        <source>No slice %1 in %2 : %3 is not a 4-D dataset (layout %4)</source>
        <translation>%2 にスライス %1 はありません : %3 は 4 次元データセットではありません (レイアウト %4)</translation>
    </message>
    <message>
        <source>Empty dataset (%1)</source>
        <translation>空のデータセットです (%1)</translation>
    </message>
    <message>
        <source>Declared size too large (%1)</source>
        <translation>宣言されたサイズが大きすぎます (%1)</translation>
    </message>
    <message>
        <source>A 4-D dataset (%1) of %2 slices: open one as %3?slice=N</source>
        <translation>%2 枚のスライスからなる 4 次元データセット (%1) です: %3?slice=N として 1 枚を開いてください</translation>
    </message>
    <message>
        <source>No slice %1 of %2 (slices 0 to %3 along axis %4)</source>
        <translation>%2 にスライス %1 はありません (軸 %4 に沿ってスライス 0 から %3)</translation>
    </message>
    <message>
        <source>%1 holds %2 slices, the images %3 hold %4 : %5</source>
        <translation>%1 のスライスは %2 枚ですが、画像 %3 のスライスは %4 枚です : %5</translation>
    </message>
    <message>
        <source>Not a slice number (%1) : %2</source>
        <translation>スライス番号ではありません (%1) : %2</translation>
    </message>
    <message>
        <source>Only an HDF5 file has slices : %1</source>
        <translation>スライスを持つのは HDF5 ファイルだけです : %1</translation>
    </message>
    <message>
        <source>No image %2 in %1</source>
        <translation>%1 に画像 %2 はありません</translation>
    </message>
    <message>
        <source>%1 claims %2 images but has no stream %3</source>
        <translation>%1 は %2 枚の画像があるとしていますが、ストリーム %3 がありません</translation>
    </message>
    <message>
        <source>%1 claims %2 images but holds fewer streams</source>
        <translation>%1 は %2 枚の画像があるとしていますが、ストリームはそれより少ないです</translation>
    </message>
    <message>
        <source>Can&apos;t read stream %2 of %1 : %3</source>
        <translation>%1 のストリーム %2 を読めません: %3</translation>
    </message>
    <message>
        <source>Implausible image size %2 x %3 in %1</source>
        <translation>%1 の画像サイズ %2 x %3 はありえない値です</translation>
    </message>
    <message>
        <source>No image in %1 (ImagesTaken is 0: an aborted frame)</source>
        <translation>%1 に画像がありません (ImagesTaken が 0: 中断された撮影)</translation>
    </message>
    <message>
        <source>No reference image in %1</source>
        <translation>%1 にリファレンス画像がありません</translation>
    </message>
    <message>
        <source>Not an Xradia file (%2) : %1</source>
        <translation>Xradia ファイルではありません (%2): %1</translation>
    </message>
    <message>
        <source>Not an Xradia file (its directory is deeper or larger than any such file&apos;s) : %1</source>
        <translation>Xradia ファイルではありません (ディレクトリが深すぎるか大きすぎます): %1</translation>
    </message>
    <message>
        <source>Not an Xradia file (no ImageInfo/ImageWidth, ImageHeight or DataType) : %1</source>
        <translation>Xradia ファイルではありません (ImageInfo/ImageWidth、ImageHeight または DataType がありません): %1</translation>
    </message>
    <message>
        <source>Stream %2 of %1 is shorter than it claims (%3 of %4 bytes)</source>
        <translation>%1 のストリーム %2 が記載より短いです (%4 バイト中 %3 バイト)</translation>
    </message>
    <message>
        <source>Unknown data type %2 in %1</source>
        <translation>%1 のデータ型 %2 は不明です</translation>
    </message>
    <message>
        <source>Unknown data type %2 of ReferenceData/Image in %1</source>
        <translation>%1 の ReferenceData/Image のデータ型 %2 は不明です</translation>
    </message>
    <message>
        <source>An Xradia file holds no dark images : %1</source>
        <translation>Xradia ファイルにダーク画像はありません: %1</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="233"/>
        <source>Can&apos;t open HDF5 file %1 : no such file</source>
        <translation>HDF5 ファイル %1 を開けません: ファイルがありません</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="236"/>
        <source>Can&apos;t open HDF5 file %1 : %2</source>
        <translation>HDF5 ファイル %1 を開けません: %2</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="254"/>
        <source>No energies (%1) in %2 (layout %3)</source>
        <translation>%2 にエネルギー (%1) がありません (レイアウト %3)</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="266"/>
        <source>%1 is %2 x %3, the images %4 are %5 x %6 : %7</source>
        <translation>%1 は %2 x %3 ですが、画像 %4 は %5 x %6 です: %7</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="281"/>
        <source>A monitor value in %1 is not a number : %2</source>
        <translation>%1 のモニター値が数値ではありません: %2</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="291"/>
        <source>none</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="294"/>
        <source>No stack layout fits %1; its 3-D datasets: %2</source>
        <translation>%1 に合うスタックレイアウトがありません。3 次元データセット: %2</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="301"/>
        <location filename="../../image/Hdf5Stack.cpp" line="399"/>
        <source>%1 : %2 in %3</source>
        <translation>%1 : %3 の %2</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="307"/>
        <location filename="../../image/Hdf5Stack.cpp" line="408"/>
        <source>Can&apos;t open (%1)</source>
        <translation>開けません (%1)</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="318"/>
        <source>Not a 3-D dataset (rank %1)</source>
        <translation>3 次元データセットではありません (次元数 %1)</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="321"/>
        <location filename="../../image/Hdf5Stack.cpp" line="423"/>
        <source>Holds no numbers</source>
        <translation>数値がありません</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="323"/>
        <source>Empty dataset (%1 x %2 x %3)</source>
        <translation>空のデータセットです (%1 x %2 x %3)</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="329"/>
        <source>Declared size too large (%1 x %2 x %3)</source>
        <translation>宣言されたサイズが大きすぎます (%1 x %2 x %3)</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="340"/>
        <source>Can&apos;t read the group (%1)</source>
        <translation>グループを読めません (%1)</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="342"/>
        <source>Too many members (%1)</source>
        <translation>メンバーが多すぎます (%1)</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="360"/>
        <source>%1 holds no numbers</source>
        <translation>%1 に数値がありません</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="363"/>
        <source>%1 has no usable size (%2 x %3)</source>
        <translation>%1 のサイズは使えません (%2 x %3)</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="373"/>
        <source>%1 differs in size or type from the first image</source>
        <translation>%1 のサイズか型が最初の画像と異なります</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="381"/>
        <source>No 2-D dataset in the group</source>
        <translation>グループに 2 次元データセットがありません</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="384"/>
        <source>Neither a dataset nor a group</source>
        <translation>データセットでもグループでもありません</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="389"/>
        <source>Declared size too large for this computer&apos;s memory (%1 x %2 x %3)</source>
        <translation>宣言されたサイズがこのコンピューターのメモリーには大きすぎます (%1 x %2 x %3)</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="413"/>
        <source>No such attribute</source>
        <translation>その属性はありません</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="415"/>
        <source>Not a dataset</source>
        <translation>データセットではありません</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="420"/>
        <location filename="../../image/Hdf5Stack.cpp" line="432"/>
        <source>Can&apos;t read (%1)</source>
        <translation>読めません (%1)</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="426"/>
        <source>%1 values for %2 images</source>
        <translation>画像 %2 枚に対して値が %1 個です</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="453"/>
        <source>No energy %1 on %2/%3 in %4</source>
        <translation>%4 の %2/%3 にエネルギー %1 がありません</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="470"/>
        <source>Energy %1 is not a number : %2 in %3</source>
        <translation>エネルギー %1 が数値ではありません: %3 の %2</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="484"/>
        <source>No image %1 in %2 of %3</source>
        <translation>%3 の %2 に画像 %1 がありません</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="488"/>
        <location filename="../../image/Hdf5Stack.cpp" line="537"/>
        <source>Out of memory reading %1 of %2</source>
        <translation>%2 の %1 を読むメモリーが足りません</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="505"/>
        <source>Can&apos;t read image %1 of %2 in %3 : %4</source>
        <translation>%3 の %2 の画像 %1 を読めません: %4</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="523"/>
        <source>No images to average in %1</source>
        <translation>%1 に平均する画像がありません</translation>
    </message>
    <message>
        <location filename="../../image/I0Spectrum.cpp" line="48"/>
        <source>line %1 is not two numbers</source>
        <translation>%1 行目が 2 つの数値ではありません</translation>
    </message>
    <message>
        <location filename="../../image/I0Spectrum.cpp" line="55"/>
        <source>no points</source>
        <translation>点がありません</translation>
    </message>
    <message>
        <location filename="../../image/I0Spectrum.cpp" line="59"/>
        <source>an energy is listed twice</source>
        <translation>同じエネルギーが 2 回あります</translation>
    </message>
    <message>
        <location filename="../../image/I0Spectrum.cpp" line="71"/>
        <source>Can&apos;t open I0 spectrum %1 : %2</source>
        <translation>I0 スペクトル %1 を開けません: %2</translation>
    </message>
    <message>
        <location filename="../../image/I0Spectrum.cpp" line="75"/>
        <source>I0 spectrum too large : %1</source>
        <translation>I0 スペクトルが大きすぎます: %1</translation>
    </message>
    <message>
        <location filename="../../image/I0Spectrum.cpp" line="80"/>
        <source>Not an I0 spectrum (%1) : %2</source>
        <translation>I0 スペクトルではありません (%1): %2</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="72"/>
        <source>Empty image: %1 x %2 %3</source>
        <translation>空の画像です: %1 x %2 %3</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="201"/>
        <source>Not an image file: %1</source>
        <translation>画像ファイルではありません: %1</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="212"/>
        <source>Unsupported TIFF image (not readable) %1</source>
        <translation>対応していない TIFF 画像です (読めません) %1</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="219"/>
        <source>Unsupported TIFF image (%1) %2</source>
        <translation>対応していない TIFF 画像です (%1) %2</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="227"/>
        <source>no image size</source>
        <translation>画像サイズがありません</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="241"/>
        <source>tiled</source>
        <translation>タイル形式</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="244"/>
        <source>bits per sample is not 16</source>
        <translation>サンプルあたりのビット数が 16 ではありません</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="246"/>
        <source>more than one sample per pixel</source>
        <translation>1 画素に複数のサンプルがあります</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="248"/>
        <location filename="../../image/XimStack.cpp" line="364"/>
        <source>image too large</source>
        <translation>画像が大きすぎます</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="251"/>
        <source>scanline shorter than the row</source>
        <translation>走査線が行より短いです</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="261"/>
        <location filename="../../image/ImageReaders.cpp" line="358"/>
        <location filename="../../image/ImageReaders.cpp" line="464"/>
        <location filename="../../image/StackFile.cpp" line="37"/>
        <source>Out of memory reading %1</source>
        <translation>%1 を読むメモリーが足りません</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="279"/>
        <source>Error on reading rows %1 to %2 of %3</source>
        <translation>%3 の %1 行目から %2 行目を読めません</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="422"/>
        <source>Number out of range in the header: %1 %2 %3</source>
        <translation>ヘッダーの数値が範囲外です: %1 %2 %3</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="436"/>
        <source>Declared image size too large for the file: %1 %2 %3</source>
        <translation>宣言された画像サイズがファイルに対して大きすぎます: %1 %2 %3</translation>
    </message>
    <message>
        <location filename="../../image/LoadTiff.cpp" line="106"/>
        <location filename="../../image/LoadTiff.cpp" line="129"/>
        <source>Not a regular file, not loaded : %1</source>
        <translation>通常のファイルではないため、読み込みません: %1</translation>
    </message>
    <message>
        <location filename="../../image/StackFile.cpp" line="136"/>
        <source>An I0 spectrum gives I0, not images : %1</source>
        <translation>I0 スペクトルは画像ではなく I0 を与えます: %1</translation>
    </message>
    <message>
        <source>The energy of image %1 is not a number : %2</source>
        <translation>画像 %1 のエネルギーが数値ではありません: %2</translation>
    </message>
    <message>
        <source>The energy of image %1, %2 eV, is not above 0 and at most 1 MeV : %3</source>
        <translation>画像 %1 のエネルギー %2 eV は 0 より大きく 1 MeV 以下ではありません: %3</translation>
    </message>
    <message>
        <source>The energy %1 eV is listed twice, for images %2 and %3 : %4</source>
        <translation>エネルギー %1 eV が画像 %2 と %3 の 2 回あります: %4</translation>
    </message>
    <message>
        <source>The monitor counts %1 at %2 eV (not above 0) : %3</source>
        <translation>モニターの値が %2 eV で %1 です (0 より大きくありません): %3</translation>
    </message>
    <message>
        <source>line %1: the energy is not above 0 and at most 1 MeV</source>
        <translation>%1 行目: エネルギーが 0 より大きく 1 MeV 以下ではありません</translation>
    </message>
    <message>
        <source>more than %1 points</source>
        <translation>点が %1 個より多くあります</translation>
    </message>
    <message>
        <source>it covers %1 to %2 eV, not the I1 energies %3 to %4 eV</source>
        <translation>範囲は %1 ～ %2 eV で、I1 のエネルギー %3 ～ %4 eV を覆っていません</translation>
    </message>
    <message>
        <source>it counts %1 at %2 eV, within the I1 energies</source>
        <translation>I1 のエネルギーの範囲内の %2 eV で値が %1 です</translation>
    </message>
    <message>
        <location filename="../../image/StackFile.cpp" line="148"/>
        <source>A stack header holds no flat or dark images : %1</source>
        <translation>スタックヘッダーにはフラット画像もダーク画像もありません: %1</translation>
    </message>
    <message>
        <location filename="../../image/StackFile.cpp" line="161"/>
        <source>No flat images and no monitor in %1 (layout %2)</source>
        <translation>%1 にフラット画像もモニターもありません (レイアウト %2)</translation>
    </message>
    <message>
        <location filename="../../image/StackFile.cpp" line="168"/>
        <source>An energy is listed twice in %1</source>
        <translation>%1 に同じエネルギーが 2 回あります</translation>
    </message>
    <message>
        <location filename="../../image/StackFile.cpp" line="174"/>
        <source>No dark images in %1 (layout %2)</source>
        <translation>%1 にダーク画像がありません (レイアウト %2)</translation>
    </message>
    <message>
        <location filename="../../image/StackLayout.cpp" line="63"/>
        <source>Can&apos;t open layout %1 : %2</source>
        <translation>レイアウト %1 を開けません: %2</translation>
    </message>
    <message>
        <location filename="../../image/StackLayout.cpp" line="67"/>
        <source>Layout too large, not read : %1</source>
        <translation>レイアウトが大きすぎるため、読み込みません: %1</translation>
    </message>
    <message>
        <location filename="../../image/StackLayout.cpp" line="72"/>
        <source>Not a stack layout (%1) : %2</source>
        <translation>スタックレイアウトではありません (%1): %2</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="93"/>
        <source>%1 (line %2)</source>
        <translation>%1 (%2 行目)</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="97"/>
        <source>no StackAxis</source>
        <translation>StackAxis がありません</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="101"/>
        <source>StackAxis has no Points</source>
        <translation>StackAxis に Points がありません</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="105"/>
        <source>StackAxis Points is empty</source>
        <translation>StackAxis の Points が空です</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="111"/>
        <source>StackAxis Points does not begin with a count</source>
        <translation>StackAxis の Points が個数で始まっていません</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="115"/>
        <source>StackAxis Points declares %1 energies, more than %2</source>
        <translation>StackAxis の Points のエネルギー数 %1 が %2 を超えています</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="121"/>
        <source>StackAxis Points declares %1 energies and lists %2</source>
        <translation>StackAxis の Points はエネルギー数を %1 としていますが、%2 個あります</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="130"/>
        <source>StackAxis energy %1 is not a number: %2</source>
        <translation>StackAxis のエネルギー %1 が数値ではありません: %2</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="151"/>
        <source>groups nested too deep</source>
        <translation>グループの入れ子が深すぎます</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="162"/>
        <location filename="../../image/XimStack.cpp" line="185"/>
        <source>a text without its closing quote</source>
        <translation>閉じ引用符のない文字列があります</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="164"/>
        <source>a group without its &apos;}&apos;</source>
        <translation>&apos;}&apos; のないグループがあります</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="168"/>
        <source>a &apos;}&apos; without its group</source>
        <translation>グループのない &apos;}&apos; があります</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="170"/>
        <source>a key expected</source>
        <translation>キーが必要です</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="175"/>
        <source>&apos;=&apos; expected after %1</source>
        <translation>%1 の後に &apos;=&apos; が必要です</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="207"/>
        <source>a list item expected in %1</source>
        <translation>%1 にリストの項目が必要です</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="210"/>
        <source>more than %1 items in %2</source>
        <translation>%2 の項目が %1 を超えています</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="218"/>
        <source>&apos;,&apos; or &apos;)&apos; expected in %1</source>
        <translation>%1 に &apos;,&apos; か &apos;)&apos; が必要です</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="228"/>
        <source>a value expected after %1 =</source>
        <translation>%1 = の後に値が必要です</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="243"/>
        <source>&apos;;&apos; expected</source>
        <translation>&apos;;&apos; が必要です</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="260"/>
        <source>Can&apos;t open %1 : %2</source>
        <translation>%1 を開けません: %2</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="264"/>
        <source>File too large : %1</source>
        <translation>ファイルが大きすぎます: %1</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="269"/>
        <source>Error on reading %1 : %2</source>
        <translation>%1 を読めません: %2</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="289"/>
        <source>header too large</source>
        <translation>ヘッダーが大きすぎます</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="303"/>
        <source>Not a stack header (%1) : %2</source>
        <translation>スタックヘッダーではありません (%1): %2</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="349"/>
        <source>not a number on line %1</source>
        <translation>%1 行目に数値でないものがあります</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="374"/>
        <source>line %1 has %2 numbers, the first row %3</source>
        <translation>%1 行目の数値は %2 個、最初の行は %3 個です</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="383"/>
        <source>no pixels</source>
        <translation>画素がありません</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="388"/>
        <source>out of memory</source>
        <translation>メモリーが足りません</translation>
    </message>
    <message>
        <location filename="../../image/XimStack.cpp" line="416"/>
        <source>Not an image (%1) : %2</source>
        <translation>画像ではありません (%1): %2</translation>
    </message>
    <message>
        <source>The data lie in %1, outside the file&apos;s folder</source>
        <translation>データは %1 にあり、ファイルのフォルダーの外です</translation>
    </message>
    <message>
        <source>The data lie in %1, which is missing</source>
        <translation>データは %1 にありますが、そのファイルがありません</translation>
    </message>
    <message>
        <source>The data lie in %1, which is not a regular file</source>
        <translation>データは %1 にありますが、通常のファイルではありません</translation>
    </message>
    <message>
        <source>The data lie in %1, which is shorter than the data</source>
        <translation>データは %1 にありますが、そのファイルはデータより短いです</translation>
    </message>
    <message>
        <source>The data lie in other files, and %1 would redirect them</source>
        <translation>データは他のファイルにあり、%1 がその参照先を変えてしまいます</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>不明</translation>
    </message>
    <message>
        <source>filter %1 (%2) is not available: install the HDF5 filter plugin that provides it (hdf5-filter-plugin) or name its folder in HDF5_PLUGIN_PATH</source>
        <translation>フィルター %1 (%2) は使えません: それを提供する HDF5 フィルタープラグイン (hdf5-filter-plugin) をインストールするか、そのフォルダーを HDF5_PLUGIN_PATH に指定してください</translation>
    </message>
    <message>
        <source>The data lie in an external raw file that cannot be named</source>
        <translation>データは名前を読めない外部 raw ファイルにあります</translation>
    </message>
    <message>
        <source>The data lie in an external raw file whose name is too long</source>
        <translation>データは名前が長すぎる外部 raw ファイルにあります</translation>
    </message>
    <message>
        <source>The virtual dataset&apos;s sources cannot be read</source>
        <translation>仮想データセットのソースを読めません</translation>
    </message>
    <message>
        <source>The data lie in %1, which is no HDF5 file</source>
        <translation>データは %1 にありますが、HDF5 ファイルではありません</translation>
    </message>
    <message>
        <source>The data lie in %1, which has no dataset %2</source>
        <translation>データは %1 にありますが、データセット %2 がありません</translation>
    </message>
    <message>
        <source>The data lie in %1, whose dataset %2 keeps its data in other files again</source>
        <translation>データは %1 にありますが、そのデータセット %2 はさらに他のファイルにデータを置いています</translation>
    </message>
    <message>
        <source>HDF5 error</source>
        <translation>HDF5 エラー</translation>
    </message>
    <message>
        <source>Can&apos;t open %1 in %2 : %3</source>
        <translation>%2 の %1 を開けません: %3</translation>
    </message>
    <message>
        <source>No stack layout fits %1</source>
        <translation>%1 に合うスタックレイアウトがありません</translation>
    </message>
    <message>
        <source> … and more</source>
        <translation> … ほか</translation>
    </message>
    <message>
        <source>A pixel size is not a positive number (%1) : %2 in %3</source>
        <translation>ピクセルサイズが正の数ではありません (%1): %3 の %2</translation>
    </message>
    <message>
        <source>Energy %1 is out of range after the conversion to eV : %2 in %3</source>
        <translation>エネルギー %1 は eV への換算後に範囲外です: %3 の %2</translation>
    </message>
</context>
</TS>
