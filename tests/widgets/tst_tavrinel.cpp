#include "widgets/Tavrinel.h"

#include "app/Globals.h"
#include "support/TestSupport.h"
#include "widgets/DispA.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QtTest>

#include <cfloat>
#include <cmath>

// The plot area is fixed at 600 x 400 pixels, so its inner window runs from x 60 to 570 and
// from y 360 (bottom) to 20 (top): 510 x 340 pixels.
namespace {

constexpr int ix0 = 60, ix1 = 570, iy0 = 360, iy1 = 20;

struct View
{
    Tavrinel v;
    View()
    {
        v.Xafs->setFixedSize(600, 400);
        v.autoScale = false;
    }
    void range(double x0, double x1)
    {
        v.viewX0 = v.fullX0 = x0;
        v.viewX1 = v.fullX1 = x1;
    }
    QImage plot() { return v.Xafs->grab().toImage(); }
    int sx(double e) const { return int(ix0 + (e - v.viewX0) * (ix1 - ix0) / (v.viewX1 - v.viewX0)); }
};

// A spectrum with the given energies and values, its double-normalised curve the same values.
XafsSpectrum spectrum(const QVector<double> &x, const QVector<double> &y)
{
    XafsSpectrum s;
    for (int i = 0; i < x.size(); i++) {
        s.append(x.at(i), y.at(i));
        s.preBaseDoubleNormalized.append(x.at(i), y.at(i));
    }
    return s;
}

bool isColor(const QImage &img, int x, int y, const QColor &c)
{
    return img.rect().contains(x, y) && QColor(img.pixel(x, y)) == c;
}

// The colour within one pixel of (x, y), to allow for how a line of width 2 is placed.
bool near(const QImage &img, int x, int y, const QColor &c)
{
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            if (isColor(img, x + dx, y + dy, c))
                return true;
    return false;
}

// Pixels that are neither white nor the given colour: antialiased text, for one.
int countOther(const QImage &img, const QRect &r, const QColor &c)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); y++)
        for (int x = r.left(); x <= r.right(); x++)
            n += img.rect().contains(x, y) && !isColor(img, x, y, Qt::white) && !isColor(img, x, y, c);
    return n;
}

int countColor(const QImage &img, const QRect &r, const QColor &c)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); y++)
        for (int x = r.left(); x <= r.right(); x++)
            n += isColor(img, x, y, c);
    return n;
}

QVector<int> columnsOf(const QImage &img, int y, int x0, int x1, const QColor &c)
{
    QVector<int> xs;
    for (int x = x0; x <= x1; x++)
        if (isColor(img, x, y, c))
            xs << x;
    return xs;
}

const QColor black(0, 0, 0);
const QColor grey(192, 192, 192);
const QColor red(255, 0, 0);

void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

void sendWheel(QWidget *w, QPoint pos, int delta)
{
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}

// The width a line edit lays its text out in: the style's contents rectangle less the two
// pixels QLineEdit keeps free on either side.
bool showsWholeText(const QLineEdit *e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
    const int room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).width() - 4;
    return e->fontMetrics().horizontalAdvance(e->text()) <= room;
}

QStringList dataLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines;
    for (const QString &l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (!l.isEmpty() && !l.startsWith(QLatin1Char('#')))
            lines << l;
    return lines;
}

} // namespace

class TestTavrinel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void initialState();
    void newViewDraw();
    void gridAndNumbers();
    void legendNamesTheProgramsCurves_data();
    void legendNamesTheProgramsCurves();
    void titlesAndLegend();
    void infoLabel();
    void breakAtFiftyEV_data();
    void breakAtFiftyEV();
    void energyCorrectionMovesTargetOnly_data();
    void energyCorrectionMovesTargetOnly();
    void markerLine();
    void additionalCurves_data();
    void additionalCurves();
    void elementLines();
    void overlays();
    void zoomedCurvesStayInFrame_data();
    void zoomedCurvesStayInFrame();
    void pointerReadOut_data();
    void pointerReadOut();
    void wheelZoom_data();
    void wheelZoom();
    void drag_data();
    void drag();
    void noTargetIgnoresMouse();
    void rangesAndAutoScale();
    void readOutsShowWholeNumbers_data();
    void readOutsShowWholeNumbers();
    void saveFiles_data();
    void saveFiles();
    void fullDiskKeepsOldFiles();
    void dialogGoesWithView();
};

// The save dialog has no parent; left behind, its folder thread can outlive the program's objects.
void TestTavrinel::dialogGoesWithView()
{
    auto alive = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<QFileDialog *>(w) != nullptr;
        return n;
    };
    const int before = alive();
    {
        Tavrinel t;
        QVERIFY(t.saveDialog());
        QCOMPARE(alive(), before + 1);
    }
    QCOMPARE(alive(), before);
}

void TestTavrinel::initialState()
{
    DataRoot = QDir::tempPath();
    Tavrinel v;
    QCOMPARE(v.objectName(), QStringLiteral("Tavrinel"));
    QCOMPARE(v.windowTitle(), QStringLiteral("XAFS"));
    QVERIFY(v.Normalized->isChecked());
    QVERIFY(v.ECorrect->isChecked());
    QVERIFY(!v.ShowRaw->isChecked());
    QVERIFY(!v.ShowFFT->isChecked());
    QVERIFY(v.XVal->isReadOnly());
    QCOMPARE(v.ResetXScale->text(), QStringLiteral("S.R."));
    QVERIFY(v.ResetXScale->toolTip().contains(QStringLiteral("Reset X Axis Scale")));
    QCOMPARE(v.allCurves, QVector<XafsSpectrum *>({&v.target, &v.reference}));
    QVERIFY(v.autoScale);
    QCOMPARE(v.markerEnergy, -1.0);
    QVERIFY(!v.elementMarks);
    QVERIFY(!v.Xafs->zoomEnabled);
    QVERIFY(!v.Xafs->panEnabled);
    QCOMPARE(v.mouse, &v.Xafs->mouse);
    QCOMPARE(v.viewX0, 0.0);
    QCOMPARE(v.viewX1, 1.0);
    // The dialog comes up over the view.
    QVERIFY(v.saveDialog()->parent() == &v);
    QVERIFY(v.saveDialog()->isWindow());
    QCOMPARE(v.saveDialog()->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(v.saveDialog()->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(v.saveDialog()->nameFilters(),
             QStringList({QStringLiteral("Data File (*.dat)"), QStringLiteral("Any Files (* *.*)")}));

    v.setNormalize(false);
    v.setEnergyCorrection(false);
    QVERIFY(!v.Normalized->isChecked());
    QVERIFY(!v.ECorrect->isChecked());
}

void TestTavrinel::newViewDraw()
{
    View w;
    const QImage img = w.plot();
    // Grid lines every 0.2 from 0 to 1; the outer two fall on the axis box.
    QCOMPARE(columnsOf(img, 200, ix0 + 3, ix1 - 3, grey), QVector<int>({162, 264, 366, 468}));
    QVERIFY(isColor(img, 300, iy0, grey));
    QVERIFY(isColor(img, 300, iy1, grey));
    // No y ticks for the empty target's reversed range: no horizontal grid line.
    QCOMPARE(countColor(img, QRect(ix0 + 3, iy1 + 3, 50, iy0 - iy1 - 6), grey), 0);
    QCOMPARE(countColor(img, img.rect(), black), 0);
    QCOMPARE(w.v.ExtMsg->text(), QStringLiteral("dMut =  0.000e+00, Edge 0 [eV],"));
}

void TestTavrinel::gridAndNumbers()
{
    View w;
    w.range(8950, 9100);
    const QImage img = w.plot();
    // Every 20 eV from 8960 (x 94) to 9100 (the right edge of the box).
    QCOMPARE(columnsOf(img, 200, ix0 + 3, ix1 - 3, grey), QVector<int>({94, 162, 230, 298, 366, 434, 502}));
    // Numbers under every tick: 68 pixels apart, they keep clear of each other. Between the
    // ticks, none.
    const int numbersTop = iy0 + 2, numbersBottom = iy0 + 18;
    const auto inked = [&](int x, int half = 25) {
        return countOther(img, QRect(x - half, numbersTop, 2 * half, numbersBottom - numbersTop), QColor(Qt::white));
    };
    for (int x : {94, 162, 230, 298, 366, 434, 502, 570})
        QVERIFY2(inked(x) > 10, qPrintable(QString::number(x)));
    QCOMPARE(inked(128, 3), 0);
    QCOMPARE(inked(264, 3), 0);

    // 8000 .. 10000 eV: ticks every 200 eV, 51 pixels apart; the numbers never run into each
    // other (nothing at the middle between two ticks), and at least every other tick has one.
    w.range(8000, 10000);
    const QImage wide = w.plot();
    const auto inkedIn = [&](const QImage &im, double x, int half) {
        return countOther(im, QRect(int(x) - half, numbersTop, 2 * half, numbersBottom - numbersTop), Qt::white);
    };
    int lettered = 0;
    for (int n = 0; n <= 10; n++) {
        lettered += inkedIn(wide, 60 + 51 * n, 3) > 3;
        if (n < 10)
            QCOMPARE(inkedIn(wide, 60 + 51 * n + 25.5, 1), 0);
    }
    QVERIFY(lettered >= 6);
}

// The curves the program makes itself carry internal names ("body-show", "anal-LCF",
// "anal-MLCF"); the legend names them in words, in the user's language. A reference keeps the
// name of its file.
void TestTavrinel::legendNamesTheProgramsCurves_data()
{
    addLanguageRows();
}

void TestTavrinel::legendNamesTheProgramsCurves()
{
    QFETCH(bool, japanese);
    Language language(japanese);
    QVERIFY(language.ok());
    View w;
    w.range(8990, 9010);
    XafsSpectrum t = spectrum({8990, 9000, 9010}, {0, 1, 1});
    t.name = QStringLiteral("body-show");
    w.v.setXafsSpectrum(t);
    XafsSpectrum ref = spectrum({8990, 9000, 9010}, {0, 0.5, 1});
    ref.name = QStringLiteral("refA_metal.dat");
    w.v.reference = ref;
    XafsSpectrum lcf = spectrum({8990, 9000, 9010}, {0, 0.9, 1});
    lcf.name = QStringLiteral("anal-LCF");
    XafsSpectrum mlcf = spectrum({8990, 9000, 9010}, {0, 0.8, 1});
    mlcf.name = QStringLiteral("anal-MLCF");
    w.v.curves << &lcf << &mlcf;
    const QVector<Tavrinel::LegendEntry> e = w.v.legendEntries();
    QCOMPARE(e.size(), 4);
    const QStringList names {e[0].name, e[1].name, e[2].name, e[3].name};
    QCOMPARE(names,
             japanese ? (QStringList {QStringLiteral("現在位置"), QStringLiteral("refA_metal.dat"),
                                      QStringLiteral("LCF フィット"), QStringLiteral("MLCF フィット")})
                      : (QStringList {QStringLiteral("spectrum at the position"), QStringLiteral("refA_metal.dat"),
                                      QStringLiteral("LCF fit"), QStringLiteral("MLCF fit")}));
    // The names stay short enough for the legend's box at its narrowest (40 pixels at most a
    // third of a 600-pixel plot, 200): none is cut.
    for (const QString &n : names)
        QVERIFY2(n.size() <= 24, qPrintable(n));
}

// The titles name what each axis shows, and the legend each curve drawn with its colour.
void TestTavrinel::titlesAndLegend()
{
    View w;
    w.range(8990, 9010);
    QCOMPARE(w.v.xAxisTitle(), QStringLiteral("E / eV"));
    QCOMPARE(w.v.yAxisTitle(), QStringLiteral("normalised μ"));
    QVERIFY(w.v.legendEntries().isEmpty()); // nothing drawn yet
    w.v.setNormalize(false);
    QCOMPARE(w.v.yAxisTitle(), QStringLiteral("μ"));

    XafsSpectrum t = spectrum({8990, 9000, 9010}, {0, 1, 1});
    t.name = QStringLiteral("pixel 12, 40");
    w.v.setXafsSpectrum(t);
    XafsSpectrum ref = spectrum({8990, 9000, 9010}, {0, 0.5, 1});
    ref.name = QStringLiteral("refA_metal");
    w.v.reference = ref;
    XafsSpectrum fit = spectrum({8990, 9000, 9010}, {0, 0.9, 1});
    XafsSpectrum unused = spectrum({8990, 9000, 9010}, {0, 0.2, 1});
    unused.use = false;
    const QColor pink(255, 128, 192);
    w.v.curves << &fit << &unused;
    w.v.curvePens << QPen(pink, 2);
    const QVector<Tavrinel::LegendEntry> e = w.v.legendEntries();
    QCOMPARE(e.size(), 3);
    QCOMPARE(e[0].name, QStringLiteral("pixel 12, 40"));
    QCOMPARE(e[0].color, black);
    QCOMPARE(e[1].name, QStringLiteral("refA_metal"));
    QCOMPARE(e[1].color, red);
    QCOMPARE(e[2].name, QStringLiteral("curve 1"));
    QCOMPARE(e[2].color, pink);

    // The legend stands in the upper right corner of the frame, its strokes in the curves'
    // colours; the energy's title under the numbers of the lower axis.
    const QImage img = w.plot();
    if (qEnvironmentVariableIsSet("SORBENTINE_TEST_KEEP_PLOT"))
        img.save(qEnvironmentVariable("SORBENTINE_TEST_KEEP_PLOT"));
    const QRect corner(ix1 - 200, iy1 + 1, 199, 60);
    QVERIFY(countColor(img, corner, pink) > 5);
    QVERIFY(countColor(img, corner, red) > 5);
    QVERIFY(countOther(img, QRect(ix0 + 100, iy0 + 20, ix1 - ix0 - 200, 18), Qt::white) > 20);
    QVERIFY(countOther(img, QRect(0, 0, ix0 + 100, iy1), Qt::white) > 5); // the value's title

    w.v.ShowRaw->setChecked(true);
    QCOMPARE(w.v.xAxisTitle(), QStringLiteral("point number"));
    QCOMPARE(w.v.yAxisTitle(), QStringLiteral("raw value"));
    QVERIFY(w.v.legendEntries().isEmpty());
    w.v.ShowFFT->setChecked(true);
    QCOMPARE(w.v.xAxisTitle(), QStringLiteral("frequency bin"));
    QCOMPARE(w.v.yAxisTitle(), QStringLiteral("|FFT| of the raw values"));
}

void TestTavrinel::infoLabel()
{
    View w;
    XafsSpectrum s;
    s.dMut = 0.1234;
    s.edge = 8984.36029;
    w.v.setXafsSpectrum(s);
    w.plot();
    QCOMPARE(w.v.ExtMsg->text(), QStringLiteral("dMut =  1.234e-01, Edge 8,984.36 [eV],"));
}

void TestTavrinel::breakAtFiftyEV_data()
{
    QTest::addColumn<bool>("normalized");
    QTest::addColumn<double>("secondStart");
    QTest::addColumn<bool>("broken");
    QTest::newRow("normalised, 70 eV gap") << true << 9060.0 << true;
    QTest::newRow("normalised, 50 eV gap") << true << 9040.0 << false;
    QTest::newRow("raw, 70 eV gap") << false << 9060.0 << true;
    QTest::newRow("raw, 50 eV gap") << false << 9040.0 << false;
}

void TestTavrinel::breakAtFiftyEV()
{
    QFETCH(bool, normalized);
    QFETCH(double, secondStart);
    QFETCH(bool, broken);

    View w;
    w.range(8940, 9110);
    QVector<double> x, y;
    for (int i = 0; i < 5; i++)
        x << 8950 + 10 * i;
    for (int i = 0; i < 5; i++)
        x << secondStart + 10 * i;
    for (int i = 0; i < 10; i++)
        y << i / 9.0;
    w.v.setNormalize(normalized);
    w.v.setXafsSpectrum(spectrum(x, y));
    const QImage img = w.plot();
    const int gapColumn = w.sx((8990 + secondStart) / 2);
    const int inGap = countColor(img, QRect(gapColumn, iy1 + 2, 1, iy0 - iy1 - 4), black);
    QCOMPARE(inGap == 0, broken);
    // Both pieces are drawn.
    QVERIFY(countColor(img, QRect(w.sx(8970), iy1, 1, iy0 - iy1), black) > 0);
    QVERIFY(countColor(img, QRect(w.sx(secondStart + 15), iy1, 1, iy0 - iy1), black) > 0);
}

void TestTavrinel::energyCorrectionMovesTargetOnly_data()
{
    QTest::addColumn<bool>("normalized");
    QTest::addColumn<bool>("eCorrect");
    QTest::addColumn<double>("curveEnergy");
    QTest::newRow("raw, box on") << false << true << 8996.25;
    QTest::newRow("raw, box off") << false << false << 8998.75;
    QTest::newRow("normalised, box on") << true << true << 8996.25;
    QTest::newRow("normalised, box off") << true << false << 8998.75;
}

void TestTavrinel::energyCorrectionMovesTargetOnly()
{
    QFETCH(bool, normalized);
    QFETCH(bool, eCorrect);
    QFETCH(double, curveEnergy);

    View w;
    w.range(8990, 9010); // 25.5 pixels per eV
    XafsSpectrum s = spectrum({8990, 8995, 9000, 9005, 9010}, {0, 0, 1, 1, 1});
    s.eCorr = 2.5;
    s.edge = 8997.5;
    w.v.setNormalize(normalized);
    w.v.setEnergyCorrection(eCorrect);
    w.v.setXafsSpectrum(s);
    const QImage img = w.plot();

    // The rising stretch crosses the value 0.25 at 8996.25 eV, moved by eCorr while the box is off.
    const int row = int(iy0 - 0.25 * (iy0 - iy1));
    const QVector<int> xs = columnsOf(img, row, ix0 + 3, ix1 - 3, black);
    QVERIFY(!xs.isEmpty());
    const double mean = std::accumulate(xs.begin(), xs.end(), 0.0) / xs.size();
    QVERIFY2(qAbs(mean - w.sx(curveEnergy)) <= 3, qPrintable(QString::number(mean)));
    // The edge line stays at the edge.
    QVERIFY(near(img, w.sx(8997.5), row, red));
}

void TestTavrinel::markerLine()
{
    View w;
    w.range(8990, 9010);
    w.v.markerEnergy = 9001;
    QImage img = w.plot();
    const QColor green(0, 224, 0);
    QVERIFY(isColor(img, w.sx(9001), 100, green));
    QVERIFY(isColor(img, w.sx(9001), iy1 + 2, green));
    for (double e : {-1.0, 0.0}) {
        w.v.markerEnergy = e;
        img = w.plot();
        QCOMPARE(countColor(img, img.rect(), green), 0);
    }
}

void TestTavrinel::additionalCurves_data()
{
    QTest::addColumn<bool>("normalized");
    QTest::newRow("normalised") << true;
    QTest::newRow("raw") << false;
}

void TestTavrinel::additionalCurves()
{
    QFETCH(bool, normalized);
    View w;
    w.range(8990, 9010);
    w.v.setNormalize(normalized);
    QVector<double> tx, ty;
    for (int i = 0; i <= 20; i++) {
        tx << 8990 + i;
        ty << i / 20.0;
    }
    w.v.setXafsSpectrum(spectrum(tx, ty));

    const QVector<double> levels = {0.1, 0.3, 0.5, 0.7};
    XafsSpectrum c[4];
    for (int i = 0; i < 4; i++) {
        // Flat double-normalised curves at their own levels; in raw mode each fills the height.
        c[i] = spectrum({8990, 9000, 9010}, {levels[i], levels[i], levels[i]});
        c[i].points[1].setY(levels[i] + 0.1);
        c[i].minY = levels[i];
        c[i].maxY = levels[i] + 0.1;
        w.v.curves << &c[i];
    }
    c[2].use = false;
    const QColor pink(255, 128, 192);
    w.v.curvePens << QPen(pink, 2);

    const QImage img = w.plot();
    const QColor colours[4] = {pink, QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 200, 0)};
    for (int i = 0; i < 4; i++) {
        const int n = countColor(img, img.rect(), colours[i]);
        QCOMPARE(n > 0, i != 2);
    }
    if (normalized) {
        const int x = w.sx(8991.3);
        for (int i : {0, 1, 3})
            QVERIFY2(near(img, x, int(iy0 - levels[i] * (iy0 - iy1)), colours[i]), qPrintable(QString::number(i)));
    }
}

void TestTavrinel::elementLines()
{
    View w;
    w.range(8990, 9010);
    w.v.elementMarks = [] { return QVector<Tavrinel::ElementMark>{{9003, QStringLiteral("Cu-K")}}; };
    const QImage img = w.plot();
    const int x = w.sx(9003);
    QVERIFY(isColor(img, x, 300, red));
    // The name stands just left of its line.
    const auto lettering = [&](int left, int width) {
        int n = 0;
        for (int y = iy1 + 2; y < iy0 - 2; y++)
            for (int xx = left; xx < left + width; xx++) {
                const QColor c(img.pixel(xx, y));
                // Yellowish ink: red and green above blue.
                n += c.red() > c.blue() + 40 && c.green() > c.blue() + 40;
            }
        return n;
    };
    QVERIFY(lettering(x - 16, 15) > 10);
    QCOMPARE(lettering(x + 2, 30), 0);
}

void TestTavrinel::overlays()
{
    View w;
    w.range(8990, 9010);
    w.v.setXafsSpectrum(spectrum({8990, 9000, 9010}, {0, 1, 2}));
    w.v.ShowRaw->setChecked(true);
    const QColor rawRed(192, 0, 0), fftGreen(0, 192, 0);

    Spectrum raw;
    for (int i = 0; i < 40; i++)
        raw.append(8990 + i, (i % 3) + 0.1 * i);
    w.v.setSpectrum(raw);
    QImage img = w.plot();
    QVERIFY(countColor(img, img.rect(), rawRed) > 0);
    QCOMPARE(countColor(img, img.rect(), black), 0);

    w.v.ShowFFT->setChecked(true);
    img = w.plot();
    QVERIFY(countColor(img, img.rect(), fftGreen) > 0);
    QCOMPARE(countColor(img, img.rect(), rawRed), 0);

    // 25 points: two bins, against the untouched extreme pair as the y range (which maps
    // them far outside the plot).
    Spectrum raw25;
    for (int i = 0; i < 25; i++)
        raw25.append(i, i % 4);
    w.v.setSpectrum(raw25);
    img = w.plot();
    QCOMPARE(w.v.coord.ry0, DBL_MAX);
    QCOMPARE(w.v.coord.ry1, DBL_MIN);
    QCOMPARE(w.v.coord.rx1, 2.0);

    Spectrum raw9;
    for (int i = 0; i < 9; i++)
        raw9.append(i, i);
    w.v.setSpectrum(raw9);
    img = w.plot();
    QCOMPARE(countColor(img, img.rect(), fftGreen), 0);
}

void TestTavrinel::zoomedCurvesStayInFrame_data()
{
    QTest::addColumn<bool>("normalized");
    QTest::addColumn<bool>("showFFT");
    QTest::newRow("normalised") << true << false;
    QTest::newRow("raw with base lines") << false << false;
    QTest::newRow("FFT") << false << true;
}

// Zoomed to 8990 … 9010 eV over spectra from 8900 to 9100 eV: every curve runs past the left and
// right of the frame; the reference lies above the target's range and the additional curve
// below it, the base lines cross the top and the bottom, the marker, the element line and the
// edge lie outside the shown range, and the FFT's first bin far above the others. Nothing of
// them may be painted outside the frame, and the curves must still be painted inside it.
void TestTavrinel::zoomedCurvesStayInFrame()
{
    QFETCH(bool, normalized);
    QFETCH(bool, showFFT);

    View w;
    w.range(8990, 9010);
    w.v.setNormalize(normalized);
    w.v.ShowRaw->setChecked(showFFT);
    w.v.ShowFFT->setChecked(showFFT);

    QVector<double> x, target, above, below;
    for (int i = 0; i <= 100; i++) {
        x << 8900 + 2 * i;
        target << 1 + i / 100.0;
        above << 3 + i / 100.0;
        below << -2 + i / 100.0;
    }
    XafsSpectrum t = spectrum(x, target);
    // 1.5 at 9000 eV, 0.5 and 2.5 at the ends of the shown range.
    t.pre.c0 = 1.5 - 0.05 * 9000;
    t.pre.slope = 0.05;
    t.post.c0 = 1.5 + 0.05 * 9000;
    t.post.slope = -0.05;
    t.edge = 8950;
    w.v.setXafsSpectrum(t);
    w.v.reference = spectrum(x, above);
    XafsSpectrum extra = spectrum(x, below);
    // In raw mode each curve fills the height: its own range is made narrower than its values.
    extra.minY = -1.8;
    extra.maxY = -1.2;
    w.v.reference.minY = 3.2;
    w.v.reference.maxY = 3.8;
    w.v.curves << &extra;
    const QColor pink(255, 128, 192);
    w.v.curvePens << QPen(pink, 2);
    w.v.markerEnergy = 8950;
    w.v.elementMarks = [] { return QVector<Tavrinel::ElementMark>{{9050, QStringLiteral("Fe-K")}}; };
    Spectrum raw;
    for (int i = 0; i < 200; i++)
        raw.append(8900 + i, 1000 + 50 * std::sin(i / 3.0) + i);
    w.v.setSpectrum(raw);

    const QImage img = w.plot();
    const QVector<QColor> ink = {black,
                                 red,
                                 pink,
                                 QColor(0, 224, 0),
                                 QColor(0, 192, 220),
                                 QColor(0, 220, 192),
                                 QColor(220, 192, 0),
                                 QColor(192, 192, 0),
                                 QColor(192, 0, 0),
                                 QColor(0, 192, 0)};
    const QRect frame(QPoint(ix0, iy1), QPoint(ix1, iy0));
    for (int y = 0; y < img.height(); y++)
        for (int x = 0; x < img.width(); x++) {
            if (frame.contains(x, y))
                continue;
            const QColor c(img.pixel(x, y));
            QVERIFY2(!ink.contains(c), qPrintable(QStringLiteral("%1 at (%2, %3)").arg(c.name()).arg(x).arg(y)));
        }
    const QColor drawn = showFFT ? QColor(0, 192, 0) : black;
    QVERIFY(countColor(img, frame, drawn) > 100);
}

void TestTavrinel::pointerReadOut_data()
{
    QTest::addColumn<bool>("shifted");
    QTest::addColumn<double>("energy");
    QTest::addColumn<int>("index");
    QTest::newRow("8996") << false << 8996.0 << 1;
    QTest::newRow("9006") << false << 9006.0 << 2;
    QTest::newRow("8980") << false << 8980.0 << 0;
    QTest::newRow("beyond") << false << 9020.0 << 2;
    QTest::newRow("9001") << false << 9001.0 << 1;
    QTest::newRow("9001, shifted by 5") << true << 9001.0 << 2;
}

void TestTavrinel::pointerReadOut()
{
    QFETCH(bool, shifted);
    QFETCH(double, energy);
    QFETCH(int, index);

    View w;
    w.range(8980, 9031); // 10 pixels per eV
    XafsSpectrum s = spectrum({8990, 9000, 9010}, {0, 0.5, 1});
    s.shifted = shifted;
    s.shift = shifted ? 5 : 0;
    w.v.setXafsSpectrum(s);
    w.v.Xafs->setScreenMousePos(ix0 + int((energy - 8980) * 10), 200);
    QCOMPARE(w.v.Position->text(), QString::number(index));
    QCOMPARE(w.v.XVal->text(), QString::number(energy, 'f', 1));
    // The y read-out spans the normalised curve's range 0 to 1, three decimals.
    QCOMPARE(w.v.YVal->text(), QStringLiteral("0.471"));
}

void TestTavrinel::wheelZoom_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<double>("x0");
    QTest::addColumn<double>("x1");
    QTest::newRow("away from the user") << 120 << 9000 - 100 / 1.1 << 9000 + 100 / 1.1;
    QTest::newRow("towards the user") << -120 << 8890.0 << 9110.0;
}

void TestTavrinel::wheelZoom()
{
    QFETCH(int, delta);
    QFETCH(double, x0);
    QFETCH(double, x1);

    View w;
    w.range(8900, 9100);
    w.v.setXafsSpectrum(spectrum({8900, 9000, 9100}, {0, 1, 2}));
    const QPoint at(315, 200); // 9000 eV
    w.v.Xafs->setScreenMousePos(at.x(), at.y());
    QSignalSpy spy(&w.v, &Tavrinel::updated);
    sendWheel(w.v.Xafs, at, delta);
    QVERIFY(nearlyEqual(w.v.viewX0, x0, 1e-12));
    QVERIFY(nearlyEqual(w.v.viewX1, x1, 1e-12));
    QCOMPARE(w.v.fullX0, 8900.0);
    QCOMPARE(w.v.XVal->text(), QStringLiteral("9000"));
    QCOMPARE(spy.count(), 1);

    w.v.resetXScale();
    QCOMPARE(w.v.viewX0, 8900.0);
    QCOMPARE(w.v.viewX1, 9100.0);
}

void TestTavrinel::drag_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<double>("shift");
    QTest::newRow("left") << int(Qt::LeftButton) << int(Qt::NoModifier) << -20.0;
    QTest::newRow("left with Ctrl") << int(Qt::LeftButton) << int(Qt::ControlModifier) << 0.0;
    QTest::newRow("left with Shift") << int(Qt::LeftButton) << int(Qt::ShiftModifier) << 0.0;
    QTest::newRow("right") << int(Qt::RightButton) << int(Qt::NoModifier) << 0.0;
}

void TestTavrinel::drag()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(double, shift);

    View w;
    w.range(8000, 9020); // 2 eV per pixel
    w.v.setXafsSpectrum(spectrum({8000, 8500, 9000}, {0, 1, 2}));
    const auto b = Qt::MouseButton(button);
    const auto m = Qt::KeyboardModifiers(modifiers);
    sendMouse(w.v.Xafs, QEvent::MouseButtonPress, QPoint(100, 200), b, b, m);
    sendMouse(w.v.Xafs, QEvent::MouseMove, QPoint(110, 200), Qt::NoButton, b, m);
    QCOMPARE(w.v.viewX0, 8000 + shift);
    QCOMPARE(w.v.viewX1, 9020 + shift);
    sendMouse(w.v.Xafs, QEvent::MouseButtonRelease, QPoint(110, 200), b, Qt::NoButton, m);
    sendMouse(w.v.Xafs, QEvent::MouseMove, QPoint(130, 200), Qt::NoButton, Qt::NoButton);
    QCOMPARE(w.v.viewX0, 8000 + shift);
}

void TestTavrinel::noTargetIgnoresMouse()
{
    View w;
    w.range(8900, 9100);
    QSignalSpy spy(&w.v, &Tavrinel::updated);
    w.v.Xafs->setScreenMousePos(315, 200);
    sendWheel(w.v.Xafs, QPoint(315, 200), 120);
    QCOMPARE(w.v.viewX0, 8900.0);
    QCOMPARE(w.v.viewX1, 9100.0);
    QCOMPARE(w.v.XVal->text(), QStringLiteral("0"));
    QCOMPARE(w.v.Position->text(), QStringLiteral("0"));
    QCOMPARE(spy.count(), 0);
}

void TestTavrinel::rangesAndAutoScale()
{
    Tavrinel v;
    QSignalSpy spy(&v, &Tavrinel::updated);
    XafsSpectrum s = spectrum({8900, 9000, 9200}, {0, 1, 2});
    s.shifted = true;
    s.shift = 10;
    s.edge = 8995;
    // With an empty reference its edge is 0.
    QCOMPARE(v.setXafsSpectrum(s), 8995.0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(v.viewX0, 8890.0);
    QCOMPARE(v.viewX1, 9190.0);
    QCOMPARE(v.fullX1, 9190.0);

    v.reference.edge = 8980;
    v.autoScale = false;
    v.viewX0 = 8950;
    XafsSpectrum other = spectrum({7000, 7100}, {0, 1});
    other.edge = 7050;
    QCOMPARE(v.setXafsSpectrum(other), 7050.0 - 8980.0);
    QCOMPARE(v.viewX0, 8950.0);
    v.autoXRange();
    QCOMPARE(v.fullX0, 8890.0);
    v.resetXScale();
    QCOMPARE(v.viewX0, 8890.0);
    QCOMPARE(v.viewX1, 9190.0);

    Spectrum raw;
    raw.append(1, 2);
    v.setSpectrum(raw);
    QCOMPARE(v.raw.points, raw.points);
    v.update();
    QCOMPARE(spy.count(), 5);
}

void TestTavrinel::readOutsShowWholeNumbers_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::newRow("small negative value") << 8984.36029 << -0.000123456789;
    QTest::newRow("exponent") << 24350.3 << -1.23456789e-05;
}

// A wheel turn writes both read-outs with six significant digits; at the view's own size
// they show them whole, at the view's own lettering.
void TestTavrinel::readOutsShowWholeNumbers()
{
    QFETCH(double, x);
    QFETCH(double, y);
    Tavrinel v;
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    v.XVal->setText(QString::number(x, 'g', 6));
    v.YVal->setText(QString::number(y, 'g', 6));
    v.grab();
    for (QLineEdit *field : {v.XVal, v.YVal}) {
        QCOMPARE(field->font(), v.font());
        QVERIFY2(showsWholeText(field), qPrintable(field->text()));
        QVERIFY(field->fontMetrics().horizontalAdvance(field->text()) <= field->contentsRect().width());
    }
}

void TestTavrinel::saveFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("with suffix") << "run.txt"
                                 << "txt";
    QTest::newRow("without suffix") << "run"
                                    << "dat";
}

void TestTavrinel::saveFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, suffix);

    QTemporaryDir dir;
    const auto file = [&](const QString &tag) { return dir.filePath(QStringLiteral("run-%1.%2").arg(tag, suffix)); };
    {
        QFile old(file(QStringLiteral("T")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents\n1 2 3\n4 5 6\n");
    }

    Tavrinel v;
    XafsSpectrum t = spectrum({8990, 9000}, {1, 2});
    t.eCorr = 2.5;
    v.setXafsSpectrum(t);
    XafsSpectrum a = spectrum({7000}, {3});
    XafsSpectrum b = spectrum({7100}, {4});
    a.eCorr = 1;
    b.use = false;
    v.curves << &a << &b;
    // What choosing the name in the dialog does.
    emit v.saveDialog()->fileSelected(dir.filePath(name));

    const QStringList target = dataLines(file(QStringLiteral("T")));
    QCOMPARE(target.size(), 2);
    QCOMPARE(target.at(0).split(QLatin1Char('\t')).value(0), QStringLiteral("8987.5"));
    QCOMPARE(target.at(1).split(QLatin1Char('\t')).value(0), QStringLiteral("8997.5"));
    QVERIFY(QFile::exists(file(QStringLiteral("std"))));
    QCOMPARE(dataLines(file(QStringLiteral("std"))).size(), 0);
    // The other curves keep their energies, and an unused one is saved too.
    QCOMPARE(dataLines(file(QStringLiteral("other0"))).value(0).split(QLatin1Char('\t')).value(0),
             QStringLiteral("7000"));
    QCOMPARE(dataLines(file(QStringLiteral("other1"))).value(0).split(QLatin1Char('\t')).value(0),
             QStringLiteral("7100"));
    QVERIFY(!QFile::exists(file(QStringLiteral("other2"))));
}

// Saves that fail part way (no room beyond 16 bytes a file) leave the old files and name them.
void TestTavrinel::fullDiskKeepsOldFiles()
{
    QTemporaryDir dir;
    const QStringList names{dir.filePath(QStringLiteral("run-T.dat")), dir.filePath(QStringLiteral("run-std.dat"))};
    for (const QString &name : names)
        QVERIFY(writeTestFile(name, "GOOD"));
    Tavrinel v;
    v.setXafsSpectrum(spectrum({8990, 9000, 9010}, {1, 2, 3}));
    CapturedMessages messages;
    {
        FileSizeLimit limit(16);
        v.saveData(dir.filePath(QStringLiteral("run.dat")));
    }
    for (const QString &name : names) {
        QCOMPARE(readTestFile(name), QByteArray("GOOD"));
        QCOMPARE(messages.startingWith(QStringLiteral("Can't write ") + name + QStringLiteral(": ")).size(), 1);
    }
}

QTEST_MAIN(TestTavrinel)
#include "tst_tavrinel.moc"
