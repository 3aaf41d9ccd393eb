<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Failure</name>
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
        <location filename="../../image/Hdf5Stack.cpp" line="538"/>
        <source>Out of memory reading %1 of %2</source>
        <translation>%2 の %1 を読むメモリーが足りません</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="505"/>
        <source>Can&apos;t read image %1 of %2 in %3 : %4</source>
        <translation>%3 の %2 の画像 %1 を読めません: %4</translation>
    </message>
    <message>
        <location filename="../../image/Hdf5Stack.cpp" line="524"/>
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
        <location filename="../../image/ImageReaders.cpp" line="69"/>
        <source>Empty image: %1 x %2 %3</source>
        <translation>空の画像です: %1 x %2 %3</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="167"/>
        <source>Not an image file: %1</source>
        <translation>画像ファイルではありません: %1</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="178"/>
        <source>Unsupported TIFF image (not readable) %1</source>
        <translation>対応していない TIFF 画像です (読めません) %1</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="185"/>
        <source>Unsupported TIFF image (%1) %2</source>
        <translation>対応していない TIFF 画像です (%1) %2</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="193"/>
        <source>no image size</source>
        <translation>画像サイズがありません</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="207"/>
        <source>tiled</source>
        <translation>タイル形式</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="210"/>
        <source>bits per sample is not 16</source>
        <translation>サンプルあたりのビット数が 16 ではありません</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="212"/>
        <source>more than one sample per pixel</source>
        <translation>1 画素に複数のサンプルがあります</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="214"/>
        <location filename="../../image/XimStack.cpp" line="364"/>
        <source>image too large</source>
        <translation>画像が大きすぎます</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="217"/>
        <source>scanline shorter than the row</source>
        <translation>走査線が行より短いです</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="227"/>
        <location filename="../../image/ImageReaders.cpp" line="324"/>
        <location filename="../../image/ImageReaders.cpp" line="430"/>
        <location filename="../../image/StackFile.cpp" line="37"/>
        <source>Out of memory reading %1</source>
        <translation>%1 を読むメモリーが足りません</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="245"/>
        <source>Error on reading rows %1 to %2 of %3</source>
        <translation>%3 の %1 行目から %2 行目を読めません</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="388"/>
        <source>Number out of range in the header: %1 %2 %3</source>
        <translation>ヘッダーの数値が範囲外です: %1 %2 %3</translation>
    </message>
    <message>
        <location filename="../../image/ImageReaders.cpp" line="402"/>
        <source>Declared image size too large for the file: %1 %2 %3</source>
        <translation>宣言された画像サイズがファイルに対して大きすぎます: %1 %2 %3</translation>
    </message>
    <message>
        <location filename="../../image/LoadTiff.cpp" line="98"/>
        <location filename="../../image/LoadTiff.cpp" line="121"/>
        <source>Not a regular file, not loaded : %1</source>
        <translation>通常のファイルではないため、読み込みません: %1</translation>
    </message>
    <message>
        <location filename="../../image/StackFile.cpp" line="124"/>
        <source>An I0 spectrum gives I0, not images : %1</source>
        <translation>I0 スペクトルは画像ではなく I0 を与えます: %1</translation>
    </message>
    <message>
        <location filename="../../image/StackFile.cpp" line="136"/>
        <source>A stack header holds no flat or dark images : %1</source>
        <translation>スタックヘッダーにはフラット画像もダーク画像もありません: %1</translation>
    </message>
    <message>
        <location filename="../../image/StackFile.cpp" line="149"/>
        <source>No flat images and no monitor in %1 (layout %2)</source>
        <translation>%1 にフラット画像もモニターもありません (レイアウト %2)</translation>
    </message>
    <message>
        <location filename="../../image/StackFile.cpp" line="156"/>
        <source>An energy is listed twice in %1</source>
        <translation>%1 に同じエネルギーが 2 回あります</translation>
    </message>
    <message>
        <location filename="../../image/StackFile.cpp" line="162"/>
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
</context>
</TS>
