// Per-pixel spectra export of the main window: the seven header lines, the blocks written and
// their centres, raw values against the pixels and against the spectrum view's save, the
// energy-shift column with and without a map, the normalised form, file names and failures.

#include "BodyTestKit.h"
#include "support/BodyForm.h"

#include "analysis/SpectraText.h"
#include "app/Globals.h"
#include "mainwindow/Body.h"
#include "panels/Analyzer.h"
#include "support/TestSupport.h"
#include "widgets/Tavrinel.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>

using namespace BodyTestKit;

namespace {
// Width and height differ, so swapping the axes shows up in the header and in the number of
// blocks. Neither is a multiple of 3: bins of 3 x 3 pixels leave column 6 in no block and cut the
// lowest blocks at the bottom edge.
constexpr int W = 7;
constexpr int H = 5;
constexpr int images = 4;

// Pixel (x, y) of image k; energies 9000, 9010, 9020, 9030 eV.
int pixel(int x, int y, int k)
{
    // The term x * y keeps the image from being a plain slope, and unequal weights tell x from y:
    // pixel (1, 2) of image 0 is 139, pixel (2, 1) is 125. Values run from 100 to 330, so a
    // logarithm of them is defined everywhere.
    return 100 + 3 * x + 17 * y + 40 * k + x * y;
}

// The I1 sum over the bin of half sizes (bx, by) around (cx, cy), pixels inside the image.
double boxSum(int cx, int cy, int bx, int by, int k)
{
    // Bins that reach past the edge are cut, not padded or rescaled. Around (4, 4) with half sizes
    // 1 and 1 only rows 3 and 4 count, so the sum covers 6 pixels instead of 9.
    double s = 0;
    for (int y = cy - by; y <= cy + by; ++y)
        for (int x = cx - bx; x <= cx + bx; ++x)
            if (x >= 0 && x < W && y >= 0 && y < H)
                s += pixel(x, y, k);
    return s;
}

// Gives the lines of a file without the empty piece that follows the last newline, so that the
// list's size is the number of lines written. A file that cannot be opened gives an empty list.
QStringList fileLines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The split keeps empty parts and text that is no number becomes 0, so a doubled or trailing space
// in a line adds an entry and fails the callers' checks of the column count.
QVector<double> numbers(const QString &line)
{
    QVector<double> v;
    for (const QString &t : line.split(QLatin1Char(' ')))
        v.append(t.toDouble());
    return v;
}

// Six significant digits can be off by up to 5e-6 of the value, as at 1.00000; the tolerance is
// twice that. Below 1 in magnitude it becomes an absolute 1e-5.
bool near6(double a, double b)
{
    return std::abs(a - b) <= 1e-5 * qMax(1.0, std::abs(b));
}

// The C library's locale becomes de_DE.UTF-8, built into dir when the system has none; the
// C.UTF-8 locale of the test run comes back when the guard goes.
struct DecimalCommaLocale
{
    explicit DecimalCommaLocale(const QString &dir)
    {
        // setlocale returns null when the system lacks the locale. It is then built with
        // localedef, and LOCPATH has to point at the directory before the second attempt. The
        // result of localedef is not looked at, since the decimal point read afterwards decides.
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            QProcess::execute(QStringLiteral("localedef"),
                              {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                               QStringLiteral("UTF-8"), dir + QStringLiteral("/de_DE.UTF-8")});
            qputenv("LOCPATH", QFile::encodeName(dir));
            std::setlocale(LC_ALL, "de_DE.UTF-8");
        }
        // Whether the switch worked is read from the decimal point in force, not from the calls
        // above. A caller has to check this before it relies on commas.
        active = *std::localeconv()->decimal_point == ',';
    }
    ~DecimalCommaLocale()
    {
        qunsetenv("LOCPATH");
        std::setlocale(LC_ALL, "C.UTF-8");
    }
    bool active = false;
};
} // namespace

// The image files are written once for the whole run, while each test row gets a new window with
// the four images loaded. A selection, a shift map or a radio button set by one row therefore
// cannot reach the next.
class TestSpectraExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void headerAndBlocks_data();
    void headerAndBlocks();
    void rawValues_data();
    void rawValues();
    void rawXafsEqualsSavedSpectrum();
    void shiftColumn_data();
    void shiftColumn();
    void normalizedForm();
    void formChosenByRadio_data();
    void formChosenByRadio();
    void fileNames_data();
    void fileNames();
    void failures();
    void numberText_data();
    void numberText();
    void numberTextSweep();
    void numberTextAtHalves();
    void decimalCommaLocale();

private:
    void setRegion(int hw, int vw, const QRect &sel);
    void waitForExport();

    // Holds both the input images and the exported files; it is removed together with the test
    // object.
    QTemporaryDir dir;
    QStringList i1Files;
    QScopedPointer<Body> body;
};

void TestSpectraExport::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
    // Image k is written for 9000 + 10 k eV, and the lambda takes k by value. The list stays in
    // order of energy, which the tests rely on when they expect pair k of a line to belong to
    // image k.
    for (int k = 0; k < images; ++k) {
        i1Files << energyFileName(dir.path(), QStringLiteral("s"), 9000 + 10 * k);
        QVERIFY(writeImage(i1Files.last(), W, H, [k](int x, int y) { return pixel(x, y, k); }));
    }
}

void TestSpectraExport::init()
{
    body.reset(new Body(nullptr));
    // Without I0 the beam is the number of pixels in the bin, so the expected logarithms follow
    // from the I1 pixels alone.
    formWidget<QCheckBox>(*body, "UseI0")->setChecked(false);
    // The watch is set up before the read begins, and the test goes on only after it has seen one
    // load and all four images are there.
    LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I1));
    body->readI1Files(i1Files, true);
    QVERIFY(watch.waitFor(1));
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).size(), images);
}

void TestSpectraExport::cleanup()
{
    body.reset();
}

// Types the bin's half sizes into the form and sets the region to export. A null rectangle removes
// the selection, which makes the export cover the whole image, as the header of the row "half
// width first" shows.
void TestSpectraExport::setRegion(int hw, int vw, const QRect &sel)
{
    formWidget<QLineEdit>(*body, "HWidth")->setText(QString::number(hw));
    formWidget<QLineEdit>(*body, "VWidth")->setText(QString::number(vw));
    if (sel.isNull())
        formWidget<ImgDispA>(*body, "dispA")->selected = false;
    else
        formWidget<ImgDispA>(*body, "dispA")
            ->setSelectedArea(sel.left(), sel.top(), sel.left() + sel.width(), sel.top() + sel.height());
}

void TestSpectraExport::waitForExport()
{
    QVERIFY(QTest::qWaitFor([this] { return !body->parts().runEngine.isActive(); }, 60000));
}

void TestSpectraExport::headerAndBlocks_data()
{
    QTest::addColumn<int>("hw");
    QTest::addColumn<int>("vw");
    QTest::addColumn<QRect>("sel");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QVector<QPoint>>("centres");

    // The steps count the block centres inside the half-open range. The first centre lies one half
    // size in from the start, and the next ones follow at a distance of 2 * half size + 1.
    QTest::newRow("one block") << 1 << 1 << QRect(0, 0, 3, 3)
                               << QStringList {"# X-Range (x0, x1), steps : 0 3 1", "# Y-Range (y0, y1), steps : 0 3 1",
                                               "# Full Width, Height      : 7 5", "# Bin Half Width, Height  : 1 1",
                                               "# Step dX, dY             : 3 3"}
                               << QVector<QPoint> {{1, 1}};
    // Centre 4 lies inside [0, 5): its block reaches x = 5, past the region.
    QTest::newRow("width not a multiple")
        << 1 << 0 << QRect(0, 0, 5, 2)
        << QStringList {"# X-Range (x0, x1), steps : 0 5 2", "# Y-Range (y0, y1), steps : 0 2 2",
                        "# Full Width, Height      : 7 5", "# Bin Half Width, Height  : 1 0",
                        "# Step dX, dY             : 3 1"}
        << QVector<QPoint> {{1, 0}, {4, 0}, {1, 1}, {4, 1}};
    // Different half sizes show that the width comes first in each header line. In x the centres
    // would be 2 and 7, but 7 is outside [0, 7), which leaves one step; in y both 1 and 4 are
    // inside [0, 5).
    QTest::newRow("half width first") << 2 << 1 << QRect()
                                      << QStringList {"# X-Range (x0, x1), steps : 0 7 1",
                                                      "# Y-Range (y0, y1), steps : 0 5 2",
                                                      "# Full Width, Height      : 7 5",
                                                      "# Bin Half Width, Height  : 2 1",
                                                      "# Step dX, dY             : 5 3"}
                                      << QVector<QPoint> {{2, 1}, {2, 4}};
    // The centres are image coordinates, not counted from the corner of the selection: the first
    // block of this region is (2, 3), not (0, 0).
    QTest::newRow("offset selection") << 0 << 0 << QRect(2, 3, 2, 1)
                                      << QStringList {"# X-Range (x0, x1), steps : 2 4 2",
                                                      "# Y-Range (y0, y1), steps : 3 4 1",
                                                      "# Full Width, Height      : 7 5",
                                                      "# Bin Half Width, Height  : 0 0",
                                                      "# Step dX, dY             : 1 1"}
                                      << QVector<QPoint> {{2, 3}, {3, 3}};
}

void TestSpectraExport::headerAndBlocks()
{
    QFETCH(int, hw);
    QFETCH(int, vw);
    QFETCH(QRect, sel);
    QFETCH(QStringList, header);
    QFETCH(QVector<QPoint>, centres);

    setRegion(hw, vw, sel);
    const QString file = dir.filePath(QStringLiteral("h.dat"));
    body->saveEachRawXafsSpectrum(file);
    QVERIFY(waitForPass(*body));
    const QStringList lines = fileLines(file);
    // Seven header lines come first, then one line for each block. The blocks run along x first
    // and then down in y, the order in which the rows list their centres.
    QCOMPARE(lines.size(), 7 + centres.size());
    QCOMPARE(lines.at(0), QStringLiteral("# Sorbentine Save Raw Xafs Spectra 1.0"));
    QCOMPARE(lines.mid(1, 5), header);
    for (int i = 1; i <= 5; ++i)
        QCOMPARE(lines.at(i).indexOf(QLatin1Char(':')), 26);
    QCOMPARE(lines.at(6), QStringLiteral("# End of Header"));
    for (int i = 0; i < centres.size(); ++i) {
        const QVector<double> v = numbers(lines.at(7 + i));
        QCOMPARE(QPoint(int(v.at(0)), int(v.at(1))), centres.at(i));
        // The columns are x, y and the energy shift, then an energy and a value for each image: 3
        // + 2 * 4 = 11.
        QCOMPARE(v.size(), 3 + 2 * images);
    }
}

void TestSpectraExport::rawValues_data()
{
    QTest::addColumn<int>("hw");
    QTest::addColumn<int>("vw");
    QTest::newRow("single pixels") << 0 << 0;
    QTest::newRow("3 x 3 bins, edge blocks cut") << 1 << 1;
}

void TestSpectraExport::rawValues()
{
    QFETCH(int, hw);
    QFETCH(int, vw);
    setRegion(hw, vw, QRect(0, 0, W, H));
    const QString file = dir.filePath(QStringLiteral("raw.dat"));
    body->saveEachRawSpectrum(file);
    QVERIFY(waitForPass(*body));
    const QStringList lines = fileLines(file);
    QCOMPARE(lines.at(0), QStringLiteral("# Sorbentine Save Raw Spectra 1.0"));
    // Counts the centres hw, hw + step, ... that are below W. With W = 7 and hw = 1 this is (7 - 1
    // - 1) / 3 + 1 = 2, the centres 1 and 4; with hw = 0 it is 7, one for each column.
    const int nx = (W - hw - 1) / (2 * hw + 1) + 1;
    const int ny = (H - vw - 1) / (2 * vw + 1) + 1;
    QCOMPARE(lines.size(), 7 + nx * ny);
    for (int b = 0; b < nx * ny; ++b) {
        // Turns the line number back into a centre, x running fastest. With 2 x 2 blocks of 3 x 3
        // pixels, b = 3 gives column 1 and row 1, so the centre is (4, 4).
        const int cx = hw + (b % nx) * (2 * hw + 1);
        const int cy = vw + (b / nx) * (2 * vw + 1);
        const QVector<double> v = numbers(lines.at(7 + b));
        // No energy-shift column in the raw form.
        QCOMPARE(v.size(), 2 + 2 * images);
        QCOMPARE(int(v.at(0)), cx);
        QCOMPARE(int(v.at(1)), cy);
        // The value is the plain sum over the bin, neither a mean nor a logarithm. Cut blocks are
        // not scaled up to the full bin.
        for (int k = 0; k < images; ++k) {
            QCOMPARE(v.at(2 + 2 * k), 9000.0 + 10 * k);
            QVERIFY2(near6(v.at(3 + 2 * k), boxSum(cx, cy, hw, vw, k)), qPrintable(lines.at(7 + b)));
        }
    }
}

void TestSpectraExport::rawXafsEqualsSavedSpectrum()
{
    // The region of 6 x 3 pixels holds exactly two complete 3 x 3 bins, centred on (1, 1) and (4,
    // 1). No bin is cut, so the pixel count in the logarithm below is 9 for both.
    setRegion(1, 1, QRect(0, 0, 6, 3));
    const QString file = dir.filePath(QStringLiteral("rx.dat"));
    body->saveEachRawXafsSpectrum(file);
    QVERIFY(waitForPass(*body));
    const QStringList lines = fileLines(file);
    QCOMPARE(lines.size(), 7 + 2);
    for (const QString &line : lines.mid(7)) {
        const QVector<double> v = numbers(line);
        const int cx = int(v.at(0)), cy = int(v.at(1));
        QCOMPARE(v.at(2), 0.0);
        // What "save_spectra" writes for the same bin at the same point.
        body->showXafsSpectrum(cx, cy);
        const QString saved = dir.filePath(QStringLiteral("view"));
        // The view adds "-T.dat" to the name it is given. Its rows are separated by tabs, with the
        // energy in column 0 and the value to compare in column 2; lines starting with # are
        // skipped.
        body->parts().spectrumView->saveData(saved);
        QStringList rows;
        for (const QString &l : fileLines(saved + QStringLiteral("-T.dat")))
            if (!l.startsWith(QLatin1Char('#')))
                rows << l;
        QCOMPARE(rows.size(), images);
        for (int k = 0; k < images; ++k) {
            const QStringList cols = rows.at(k).split(QLatin1Char('\t'));
            QCOMPARE(v.at(3 + 2 * k), cols.at(0).toDouble());
            QCOMPARE(v.at(4 + 2 * k), cols.at(2).toDouble());
            // ln(N / I1) with N = 9 pixels: the beam is the pixel count without I0.
            QVERIFY(near6(v.at(4 + 2 * k), std::log(9.0 / boxSum(cx, cy, 1, 1, k))));
        }
    }
}

void TestSpectraExport::shiftColumn_data()
{
    QTest::addColumn<int>("mapW");
    QTest::addColumn<int>("mapH");
    QTest::addColumn<bool>("normalized");
    QTest::newRow("no map, raw XAFS") << 0 << 0 << false;
    QTest::newRow("no map, normalised") << 0 << 0 << true;
    QTest::newRow("full map, raw XAFS") << W << H << false;
    QTest::newRow("full map, normalised") << W << H << true;
    // The map covers only pixels with x < 3 and y < 2. The others are still exported, with 0 in
    // the shift column.
    QTest::newRow("smaller map, raw XAFS") << 3 << 2 << false;
}

void TestSpectraExport::shiftColumn()
{
    QFETCH(int, mapW);
    QFETCH(int, mapH);
    QFETCH(bool, normalized);

    // s(x, y) = 0.5 x − 0.25 y + 1/3 eV over a map of mapW x mapH pixels.
    auto shift = [](int x, int y) { return 0.5 * x - 0.25 * y + 1.0 / 3; };
    // With a map width of 0 the shift map stays as the new window made it. Otherwise it is first
    // reset to the region described by the condition, and then filled point by point.
    if (mapW > 0) {
        AnalyzeCond ac;
        ac.init(mapW, mapH, 0, 0, QRectF(0, 0, mapW, mapH), -1, -1);
        body->parts().stacks.shiftMap().resetToRegion(ac);
        for (int y = 0; y < mapH; ++y)
            for (int x = 0; x < mapW; ++x)
                body->parts().stacks.shiftMap().setData(x, y, 0, 0, shift(x, y));
    }
    setRegion(0, 0, QRect(0, 0, W, H));
    const QString file = dir.filePath(QStringLiteral("s.dat"));
    if (normalized)
        body->saveEachNormalizedXafsSpectrum(file);
    else
        body->saveEachRawXafsSpectrum(file);
    QVERIFY(waitForPass(*body));
    const QStringList lines = fileLines(file);
    QCOMPARE(lines.size(), 7 + W * H);
    for (const QString &line : lines.mid(7)) {
        const QStringList t = line.split(QLatin1Char(' '));
        const int x = t.at(0).toInt(), y = t.at(1).toInt();
        const double s = (x < mapW && y < mapH) ? shift(x, y) : 0.0;
        // Compared as text, so the number of digits counts and not just the value. This is why the
        // line is split here and not passed to numbers().
        QCOMPARE(t.at(2), QString::number(s, 'g', 6));
        QCOMPARE(t.size(), 3 + 2 * images);
        // The energies stay as measured: the shift is not subtracted.
        for (int k = 0; k < images; ++k)
            QCOMPARE(t.at(3 + 2 * k).toDouble(), 9000.0 + 10 * k);
    }
}

void TestSpectraExport::normalizedForm()
{
    // 100 images 8900 ... 9098 eV; one pixel whose μ steps by 1 at 8996 to 9004 eV in a ramp.
    QStringList files;
    for (int k = 0; k < 100; ++k) {
        const int E = 8900 + 2 * k;
        // The ramp between the two levels is linear in energy: at 9000 eV the step is 4 / 8 = 0.5
        // and the pixel is 20000 e^-0.5, rounded to 12131.
        const double step = E <= 8996 ? 0.0 : E >= 9004 ? 1.0 : (E - 8996) / 8.0;
        files << energyFileName(dir.path(), QStringLiteral("n"), E);
        // μ = ln(1 / I1) for a bin of one pixel: I1 = 20000 e^−step.
        const int v = int(std::lround(20000 * std::exp(-step)));
        QVERIFY(writeImage(files.last(), 2, 1, [v](int, int) { return v; }));
    }
    LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I1));
    body->readI1Files(files, true);
    QVERIFY(watch.waitFor(1));
    // The window already held the four images from init(). A count of 100 and not 104 shows that
    // the new list replaced them.
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).size(), 100);
    // The images are now 2 x 1 pixels instead of 7 x 5, so the view's window is reset before the
    // whole image is chosen as the region. Two pixels then give two lines.
    formWidget<ImgDispA>(*body, "dispA")->resetImageViewWindow();
    setRegion(0, 0, QRect());

    const QString file = dir.filePath(QStringLiteral("norm"));
    body->saveEachNormalizedXafsSpectrum(file);
    QVERIFY(waitForPass(*body));
    const QStringList lines = fileLines(file + QStringLiteral(".dat"));
    QCOMPARE(lines.at(0), QStringLiteral("# Sorbentine Save Normalized Xafs Spectra 1.0"));
    QCOMPARE(lines.size(), 7 + 2);
    const QVector<double> v = numbers(lines.at(7));
    QCOMPARE(v.size(), 3 + 200);
    // (μ − post) / (post − pre) with flat lines at both levels: −1 well below the edge and 0
    // well above it.
    for (int k = 0; k < 100; ++k) {
        const double E = v.at(3 + 2 * k), n = v.at(4 + 2 * k);
        QCOMPARE(E, 8900.0 + 2 * k);
        // The checks stop 16 eV short of the ramp on both sides, at 8980 and 9020 eV. Values in
        // between are not tested, only their energies.
        if (E < 8980)
            QVERIFY2(std::abs(n + 1) < 1e-4, qPrintable(QStringLiteral("%1: %2").arg(E).arg(n)));
        if (E > 9020)
            QVERIFY2(std::abs(n) < 1e-4, qPrintable(QStringLiteral("%1: %2").arg(E).arg(n)));
    }
}

void TestSpectraExport::formChosenByRadio_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("formatLine");
    QTest::newRow("normalised") << "SaveAsNormalizedXAFS"
                                << "# Sorbentine Save Normalized Xafs Spectra 1.0";
    QTest::newRow("raw XAFS") << "SaveAsRawXAFS"
                              << "# Sorbentine Save Raw Xafs Spectra 1.0";
    QTest::newRow("raw") << "SaveAsRaw"
                         << "# Sorbentine Save Raw Spectra 1.0";
}

// Checks that saveEachSpectrum follows the radio button by reading the format line of the file it
// wrote.
void TestSpectraExport::formChosenByRadio()
{
    QFETCH(QString, radio);
    QFETCH(QString, formatLine);
    auto *b = qobject_cast<QRadioButton *>(formObject(body.data(), radio));
    QVERIFY(b);
    b->setChecked(true);
    const QString file = dir.filePath(QStringLiteral("each.dat"));
    // The rows share one file name, so the previous row's file goes first. If nothing is written,
    // value(0) of the empty list is an empty string, which matches no format line.
    QFile::remove(file);
    body->saveEachSpectrum(file);
    QVERIFY(waitForPass(*body));
    QCOMPARE(fileLines(file).value(0), formatLine);
}

void TestSpectraExport::fileNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix") << "spectra"
                               << "spectra.dat";
    QTest::newRow("other suffix kept") << "spectra.txt"
                                       << "spectra.txt";
    // Only the last part counts as the suffix; the earlier dot in the name changes nothing.
    QTest::newRow("dat") << "sp.v1.dat"
                         << "sp.v1.dat";
}

void TestSpectraExport::fileNames()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    body->saveEachRawSpectrum(dir.filePath(chosen));
    QVERIFY(waitForPass(*body));
    QVERIFY(QFile::exists(dir.filePath(written)));
    QFile::remove(dir.filePath(written));
}

void TestSpectraExport::failures()
{
    // The file cannot be opened: named, nothing else.
    const QString missing = dir.filePath(QStringLiteral("no/such/sp.dat"));
    // Has to be announced before the call that logs it. The text must match exactly, and Qt Test
    // fails the test if the message never comes.
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable(QStringLiteral("Can't open %1: No such file or directory").arg(missing)));
    body->saveEachRawXafsSpectrum(missing);
    QVERIFY(waitForPass(*body));

    // Without an I1 image nothing is created.
    body->clearI1Files();
    QVERIFY(body->parts().stacks.images(ImageStacks::Stack::I1).isEmpty());
    const QString none = dir.filePath(QStringLiteral("none.dat"));
    body->saveEachNormalizedXafsSpectrum(none);
    QVERIFY(waitForPass(*body));
    body->saveEachRawXafsSpectrum(none);
    QVERIFY(waitForPass(*body));
    body->saveEachRawSpectrum(none);
    QVERIFY(waitForPass(*body));
    QVERIFY(!QFile::exists(none));
}

// The rows sit on both sides of each change of notation, which is decided after rounding to six
// digits: 0.00009999996 becomes 0.0001, while 0.0000999999 stays 9.99999e-05. At the upper end
// 999999.4 gives 999999, but 999999.5 gives 1e+06.
void TestSpectraExport::numberText_data()
{
    QTest::addColumn<double>("v");
    QTest::newRow("integer") << 9000.0;
    QTest::newRow("six digits") << 9012.345678;
    QTest::newRow("negative small") << -0.000123456789;
    QTest::newRow("exponent") << 1.5e-5;
    QTest::newRow("large") << 123456789.0;
    QTest::newRow("round up") << 999999.5;
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative zero") << -0.0;
    QTest::newRow("negative, six digits") << -9.703514;
    QTest::newRow("fixed down to 1e-4") << 0.000123456;
    QTest::newRow("exponent below 1e-4") << 0.0000999999;
    QTest::newRow("rounds up to 1e-4") << 0.00009999996;
    QTest::newRow("largest fixed") << 999999.4;
    QTest::newRow("1e6") << 1e6;
    QTest::newRow("three-digit exponent") << -1.25e100;
    QTest::newRow("tiny") << 2.2250738585072014e-308;
    QTest::newRow("subnormal") << 4.9406564584124654e-324;
    QTest::newRow("largest") << std::numeric_limits<double>::max();
    QTest::newRow("negative integer") << -42.0;
    QTest::newRow("half at the sixth digit") << 1.000005;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("inf") << std::numeric_limits<double>::infinity();
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
}

void TestSpectraExport::numberText()
{
    // The same text as a text stream's default notation.
    QFETCH(double, v);
    QString expected;
    QTextStream(&expected) << v;
    QByteArray got;
    SpectraText::appendReal(got, v);
    QCOMPARE(QString::fromLatin1(got), expected);
}

void TestSpectraExport::numberTextSweep()
{
    // Values over the whole range of magnitudes, both signs, near the rounding points of six
    // digits: printf's "%.6g" in the C locale. (A text stream rounds an exact tie such as
    // 5517625 up, printf to even; the files have always held printf's text.) The reference
    // printf runs in the C locale whatever the test's own.
    const QByteArray testLocale = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "C");
    const auto restore = qScopeGuard([&] { std::setlocale(LC_NUMERIC, testLocale.constData()); });
    // A xorshift generator with a fixed start, so a failure comes back with the same values on the
    // next run. The start must not be 0, because the shifts would then yield 0 forever.
    quint64 state = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double mantissa = double(state % 100000000) / 1e7; // 0 … 10, eight digits
        // The upper half of the state gives an exponent from -40 to 39, and bit 62 the sign. A
        // mantissa of 1.2345678 with exponent 3 makes 1234.5678, expected as 1234.57.
        const int exponent = int((state >> 32) % 80) - 40;
        const double v = (state & (1ull << 62) ? -1 : 1) * mantissa * std::pow(10.0, exponent);
        // Each round tests the value, its neighbour one step nearer to zero, and a whole number
        // from -1000 to 1000.
        const double values[] = {v, std::nextafter(v, 0.0), double(int(state % 2001) - 1000)};
        for (double x : values) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "%.6g", x);
            QByteArray got;
            SpectraText::appendReal(got, x);
            if (got != expected)
                QFAIL(qPrintable(QStringLiteral("%1: %2, not %3")
                                     .arg(x, 0, 'e', 17)
                                     .arg(QString::fromLatin1(got), QString::fromLatin1(expected))));
        }
    }
    QByteArray ints;
    // The smallest int is written as a difference because 2147483648 does not fit an int. It also
    // has no positive counterpart in that type, so code that just flips the sign would fail here.
    for (int v : {0, -1, 7, 2147483647, -2147483647 - 1}) {
        SpectraText::appendInt(ints, v);
        ints.append(' ');
    }
    QCOMPARE(ints, QByteArray("0 -1 7 2147483647 -2147483648 "));
}

void TestSpectraExport::numberTextAtHalves()
{
    // The six-digit rounding where it is closest to a half: exact ties (printf rounds them to
    // the even digit), values a few units in the last place either side, and values that miss
    // the half by a few parts in 10^12 of the seventh digit; at the edges of the powers of ten
    // and of the exponent notation. The reference is printf's "%.6g" in the C locale.
    const QByteArray testLocale = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "C");
    const auto restore = qScopeGuard([&] { std::setlocale(LC_NUMERIC, testLocale.constData()); });
    // The mismatch, or nothing.
    const auto mismatch = [](double x) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.6g", x);
        QByteArray got;
        SpectraText::appendReal(got, x);
        return got == expected ? QString()
                               : QStringLiteral("%1: %2, not %3")
                                     .arg(x, 0, 'e', 17)
                                     .arg(QString::fromLatin1(got), QString::fromLatin1(expected));
    };
// Expands in the test function, so that QFAIL ends the test at the first mismatch. The do-while
// makes it a single statement, usable as a loop body without braces.
#define CHECK_TEXT(x)                                                                                                 \
    do {                                                                                                              \
        const QString m = mismatch(x);                                                                                \
        if (!m.isEmpty())                                                                                             \
            QFAIL(qPrintable(m));                                                                                     \
    } while (false)
    // Exact ties go to the even digit: 123456.5 gives 123456 and 123457.5 gives 123458. At
    // 999999.5 the even neighbour is 1000000, which also moves the text to exponent notation,
    // 1e+06.
    const double ties[] = {123456.5, 123457.5, -123456.5, 1234565.0, 5517625.0, 90125.25, 90125.75, 8950.125,
                           0.0001234565, 999999.5, 9999995.0, 99999.95, 0.00999999, 0.0000999995,
                           1e-15, 9.999995e-16, 1e20, 99999950000000000000.0, 1e-5, 1e-4, 1e5, 1e6};
    for (double t : ties)
        for (double x :
             {t, std::nextafter(t, 0.0), std::nextafter(t, 1e300), std::nextafter(std::nextafter(t, 0.0), 0.0)})
            CHECK_TEXT(x);
    quint64 state = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Six digits from 100000 to 999999 with a half after them, so that the rounding is decided
        // at the seventh digit whatever power of ten follows.
        const double m = double(100000 + state % 900000) + 0.5;
        const int exponent = int((state >> 32) % 50) - 30;
        const double half = (state & (1ull << 62) ? -1 : 1) * m * std::pow(10.0, exponent);
        // The factors move the value off the half by as little as one part in 10^12, which a
        // rounding that works with too little precision would still take for a tie.
        for (double f : {1.0, 1 + 1e-12, 1 - 1e-12, 1 + 3e-12, 1 - 3e-12, 1 + 1e-9, 1 - 1e-9}) {
            CHECK_TEXT(half * f);
            CHECK_TEXT(std::nextafter(half * f, 0.0));
        }
    }
#undef CHECK_TEXT
}

void TestSpectraExport::decimalCommaLocale()
{
    // The files are the same bytes whatever the C library's locale: a German one writes
    // decimal commas through printf.
    setRegion(0, 0, QRect(0, 0, W, H));
    const QString inC = dir.filePath(QStringLiteral("c.dat"));
    // The reference export has to be finished before the guard below changes the locale, which
    // applies to the whole process.
    body->saveEachRawXafsSpectrum(inC);
    QVERIFY(waitForPass(*body));
    waitForExport();
    const QByteArray expected = fileContents(inC);
    QVERIFY(expected.contains("-"));

    // Declared before the guard, so it is destroyed after it: a locale built in this directory is
    // no longer in use when the directory is removed.
    QTemporaryDir locales;
    const DecimalCommaLocale german(locales.path());
    if (!german.active)
        QSKIP("no de_DE.UTF-8 locale (the locales package is missing)");
    char printed[32];
    // Shows that printf really writes commas now. Without this, equal files would say nothing
    // about the export.
    std::snprintf(printed, sizeof printed, "%g", -9.70351);
    QCOMPARE(QByteArray(printed), QByteArray("-9,70351"));
    const QString inDe = dir.filePath(QStringLiteral("de.dat"));
    body->saveEachRawXafsSpectrum(inDe);
    QVERIFY(waitForPass(*body));
    waitForExport();
    const QByteArray got = fileContents(inDe);
    // Looks for a comma between two digits. The commas of the header, as in "(x0, x1)", are
    // followed by a space and do not match.
    QVERIFY(!QString::fromLatin1(got).contains(QRegularExpression(QStringLiteral("\\d,\\d"))));
    QCOMPARE(got, expected);
}

QTEST_MAIN(TestSpectraExport)
#include "tst_spectraexport.moc"
