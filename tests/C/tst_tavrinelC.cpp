// The spectrum view of this build: the ten-number information line, and the target's two base
// lines in one pen (colour (0, 192, 220), dashes of 6 and gaps of 2), with their values by the
// line record, junction cubic included, broken where the energies jump by more than 50 eV.
#include "widgets/Tavrinel.h"

#include "support/TestSupport.h"
#include "widgets/DispA.h"

#include <QtTest>

#include <cmath>

// The plot area is fixed at 600 x 400 pixels, so its inner window runs from x 60 to 570 and
// from y 360 (bottom) to 20 (top): 510 x 340 pixels.
namespace {

constexpr int ix0 = 60, ix1 = 570, iy0 = 360, iy1 = 20;

const QColor lineColour(0, 192, 220);
const QColor oldPostColour(0, 220, 192);
const QColor black(0, 0, 0);

struct View
{
    Tavrinel v;
    View()
    {
        v.Xafs->setFixedSize(600, 400);
        v.autoScale = false;
        v.setNormalize(false);
    }
    void range(double x0, double x1)
    {
        v.viewX0 = v.fullX0 = x0;
        v.viewX1 = v.fullX1 = x1;
    }
    QImage plot() { return v.Xafs->grab().toImage(); }
    int sx(double e) const { return int(ix0 + (e - v.viewX0) * (ix1 - ix0) / (v.viewX1 - v.viewX0)); }
};

// Raw values run from 0 to 1, so a value maps to the row iy0 - value * 340.
int row(double value)
{
    return int(iy0 - value * (iy0 - iy1));
}

bool isColor(const QImage &img, int x, int y, const QColor &c)
{
    return img.rect().contains(x, y) && QColor(img.pixel(x, y)) == c;
}

int countColor(const QImage &img, const QRect &r, const QColor &c)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); y++)
        for (int x = r.left(); x <= r.right(); x++)
            n += isColor(img, x, y, c);
    return n;
}

// A dashed line leaves no more than two pixels out of eight: some of it lies in any nine
// columns around x, within a row of y.
bool lineNear(const QImage &img, int x, int y, const QColor &c)
{
    return countColor(img, QRect(x - 4, y - 1, 9, 3), c) > 0;
}

// The lengths of the coloured runs and of the gaps between them along one row, leaving out the
// runs the window may cut at either end.
void runsAlong(const QImage &img, int y, int x0, int x1, const QColor &c, QVector<int> *on, QVector<int> *off)
{
    int x = x0;
    while (x <= x1 && isColor(img, x, y, c))
        x++;
    while (x <= x1 && !isColor(img, x, y, c))
        x++;
    while (x <= x1) {
        int n = 0;
        while (x <= x1 && isColor(img, x, y, c)) {
            n++;
            x++;
        }
        int gap = 0;
        while (x <= x1 && !isColor(img, x, y, c)) {
            gap++;
            x++;
        }
        if (x > x1)
            break; // the last run and gap may be cut by the window
        *on << n;
        *off << gap;
    }
}

// Energies every 1 eV from 8990 to 9010 and a step from 0 to 1 at 9005.
XafsSpectrum stepSpectrum()
{
    XafsSpectrum s;
    for (int e = 8990; e <= 9010; e++)
        s.append(e, e < 9005 ? 0.0 : 1.0);
    return s;
}

void straightLine(VictLine &l, double c0, double slope)
{
    l.isVictoreen = false;
    l.c0 = c0;
    l.slope = slope;
    l.C = 0;
    l.D = 0;
    l.junctionActive = false;
}

} // namespace

class TestTavrinelC : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void infoLine_data();
    void infoLine();
    void oneDashedPenForBothLines();
    void lineValuesFollowTheRecord();
    void linesBreakAtFiftyEV_data();
    void linesBreakAtFiftyEV();
};

void TestTavrinelC::infoLine_data()
{
    QTest::addColumn<QVector<double>>("numbers"); // dMut, edge, pre c0 slope C D, post c0 slope C D
    QTest::addColumn<QString>("text");
    QTest::newRow("never normalised") << QVector<double>() << "dMut = 0, Edge 0 [eV], preVic 0 0 0 0 postVic 0 0 0 0";
    // 'g' with six significant digits: 8984.36029 -> 8984.36, 12345678 -> 1.23457e+07,
    // 1.234e-5 -> 1.234e-05 (below 1e-4), no grouping of thousands.
    QTest::newRow("straight lines") << QVector<double> {0.1234, 8984.36029, 1.5, -0.003, 0, 0, 2.75, 1.234e-5, 0, 0}
                                    << "dMut = 0.1234, Edge 8984.36 [eV], preVic 1.5 -0.003 0 0 postVic 2.75 "
                                       "1.234e-05 0 0";
    QTest::newRow("Victoreen lines") << QVector<double> {2, 9000, 0.25, 0, 12345678, -987654.321, -1, 0, 1e-4, 3e6}
                                     << "dMut = 2, Edge 9000 [eV], preVic 0.25 0 1.23457e+07 -987654 postVic -1 0 "
                                        "0.0001 3e+06";
    QTest::newRow("edge reset to the suggestion") << QVector<double> {0, 8979, 1, 0, 0, 0, 1, 0, 0, 0}
                                                  << "dMut = 0, Edge 8979 [eV], preVic 1 0 0 0 postVic 1 0 0 0";
    // Replacing %1 by 0.5 must not touch %10: the last number stays 10.
    QTest::newRow("placeholder 10 whole") << QVector<double> {0.5, 2, 3, 4, 5, 6, 7, 8, 9, 10}
                                          << "dMut = 0.5, Edge 2 [eV], preVic 3 4 5 6 postVic 7 8 9 10";
}

void TestTavrinelC::infoLine()
{
    QFETCH(QVector<double>, numbers);
    QFETCH(QString, text);
    View w;
    w.range(8900, 9100);
    if (!numbers.isEmpty()) {
        XafsSpectrum s = stepSpectrum();
        s.dMut = numbers.at(0);
        s.edge = numbers.at(1);
        s.pre.c0 = numbers.at(2);
        s.pre.slope = numbers.at(3);
        s.pre.C = numbers.at(4);
        s.pre.D = numbers.at(5);
        s.post.c0 = numbers.at(6);
        s.post.slope = numbers.at(7);
        s.post.C = numbers.at(8);
        s.post.D = numbers.at(9);
        w.v.setXafsSpectrum(s);
    }
    w.plot();
    QCOMPARE(w.v.ExtMsg->text(), text);
    // Every repaint writes the line again, also in the normalised view.
    w.v.setNormalize(true);
    w.v.ExtMsg->clear();
    w.plot();
    QCOMPARE(w.v.ExtMsg->text(), text);
}

void TestTavrinelC::oneDashedPenForBothLines()
{
    View w;
    w.range(8990, 9010);
    XafsSpectrum s = stepSpectrum();
    // Between the horizontal grid lines, which are drawn over the curves at 0, 0.2, 0.4, ...
    straightLine(s.pre, 0.3, 0);
    straightLine(s.post, 0.7, 0);
    w.v.setXafsSpectrum(s);
    const QImage img = w.plot();

    QCOMPARE(countColor(img, img.rect(), oldPostColour), 0);
    // Both lines in the same pattern, dashes of 6 pixels and gaps of 2: looked at between the
    // vertical grid lines (every 2 eV) left of the step, where the curve does not cross them.
    for (const double value : {0.3, 0.7}) {
        QVector<int> on, off;
        for (int e = 8990; e < 9004; e += 2)
            runsAlong(img, row(value), w.sx(e) + 2, w.sx(e + 2) - 2, lineColour, &on, &off);
        QVERIFY2(on.size() >= 20, qPrintable(QString::number(value)));
        QCOMPARE(on, QVector<int>(on.size(), 6));
        QCOMPARE(off, QVector<int>(off.size(), 2));
    }
}

void TestTavrinelC::lineValuesFollowTheRecord()
{
    View w;
    w.range(8990, 9010);
    XafsSpectrum s = stepSpectrum();
    // A straight pre-edge line with the greater slope and its junction above 8998 eV: there the
    // cubic 0.5 + 0.01 (E - 9000)... written out as a3 E^3 + a2 E^2 + a1 E + a0 with a3 = a2 = 0:
    // a1 = 0.01, a0 = 0.5 - 90 = -89.5, so 0.5 at 9000 eV and 0.6 at 9010 eV.
    straightLine(s.pre, 0.1, 0.002);
    s.pre.c0 = 0.1 - 0.002 * 8990; // 0.1 at 8990 eV, 0.116 at 8998 eV
    s.pre.rangeStart = 8990;
    s.pre.rangeEnd = 8998;
    s.pre.junctionActive = true;
    s.pre.junctionAfterEnd = true;
    s.pre.a3 = 0;
    s.pre.a2 = 0;
    s.pre.a1 = 0.01;
    s.pre.a0 = -89.5;
    // A Victoreen post-edge line, c0 + C lambda^3 with lambda = 12398.424360387684 / E: with
    // C = 0.1 / (12398.424360387684 / 9000)^3 = 0.0382506... it is c0 + 0.1 at 9000 eV.
    s.post.isVictoreen = true;
    s.post.c0 = 0.8;
    s.post.slope = 0;
    s.post.C = 0.1 / std::pow(12398.424360387684 / 9000, 3);
    s.post.D = 0;
    s.post.junctionActive = false;
    w.v.setXafsSpectrum(s);
    const QImage img = w.plot();

    // Below the junction the straight line, above it the cubic, in the same pen.
    QVERIFY(lineNear(img, w.sx(8992), row(0.104), lineColour));
    QVERIFY(lineNear(img, w.sx(8996), row(0.112), lineColour));
    QVERIFY(lineNear(img, w.sx(9003), row(0.53), lineColour));
    QCOMPARE(countColor(img, QRect(w.sx(9003) - 4, row(0.106 + 0.002 * 10) - 1, 9, 3), lineColour), 0);
    // The Victoreen line at 9000 eV: 0.9.
    QVERIFY(lineNear(img, w.sx(9000), row(0.9), lineColour));
}

void TestTavrinelC::linesBreakAtFiftyEV_data()
{
    QTest::addColumn<double>("secondStart");
    QTest::addColumn<bool>("broken");
    QTest::newRow("70 eV gap") << 9060.0 << true;
    QTest::newRow("50 eV gap") << 9040.0 << false;
}

void TestTavrinelC::linesBreakAtFiftyEV()
{
    QFETCH(double, secondStart);
    QFETCH(bool, broken);
    View w;
    w.range(8940, 9110);
    XafsSpectrum s;
    for (int i = 0; i < 5; i++)
        s.append(8950 + 10 * i, i / 9.0);
    for (int i = 0; i < 5; i++)
        s.append(secondStart + 10 * i, (5 + i) / 9.0);
    straightLine(s.pre, 0.3, 0);
    straightLine(s.post, 0.7, 0);
    w.v.setXafsSpectrum(s);
    const QImage img = w.plot();
    const int gap = w.sx((8990 + secondStart) / 2);
    QCOMPARE(lineNear(img, gap, row(0.3), lineColour), !broken);
    QCOMPARE(lineNear(img, gap, row(0.7), lineColour), !broken);
    QCOMPARE(countColor(img, QRect(gap, iy1 + 2, 1, iy0 - iy1 - 4), black) == 0, broken);
    // Both pieces of both lines are drawn.
    for (const double e : {8965.0, secondStart + 15}) {
        QVERIFY(lineNear(img, w.sx(e), row(0.3), lineColour));
        QVERIFY(lineNear(img, w.sx(e), row(0.7), lineColour));
    }
}

QTEST_MAIN(TestTavrinelC)
#include "tst_tavrinelC.moc"
