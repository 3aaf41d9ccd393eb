#include "analysis/AnalyzeProc.h"
#include "support/MapPixels.h"
#include "widgets/Analyzed2DRes.h"
#include "spectrum/ElementTable.h"
#include "support/TestSupport.h"

#include <QThread>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

// The synthetic stack: on a 1 eV grid from 8950 to 9030 eV, two step-edge references whose
// base lines come out exactly 0 and 1, so that their double-normalised curves are their own
// values y (and the post-base curves y − 1). A sample 2·(α·R1 + (1 − α)·R2) with a dyadic α
// has base lines 0 and 2, edge jump 2 and the curve α·y1 + (1 − α)·y2, all exact.
namespace {

const double NaN = std::nan("");
const double firstE = 8950, lastE = 9030;

double r1(double e)
{
    return qBound(0.0, (e - 8984.0) / 8.0, 1.0);
}

double r2(double e)
{
    if (e <= 8983)
        return 0;
    static const QMap<int, double> rise{{8984, 0.5}, {8985, 1.0}, {8986, 1.5}, {8987, 1.5}, {8988, 1.25}};
    return rise.value(int(e), 1.0);
}

double r3(double e)
{
    return qBound(0.0, (e - 9000.0) / 4.0, 1.0);
}

// Points at stored energies E + offset with the values f(E).
Spectrum curveOf(const std::function<double(double)> &f, double offset = 0)
{
    Spectrum s;
    for (double e = firstE; e <= lastE; e += 1)
        s.append(e + offset, f(e));
    return s;
}

XafsSpectrum spectrum(const std::function<double(double)> &f, double offset = 0, double eCorr = 0)
{
    return XafsSpectrum(curveOf(f, offset), QStringLiteral("test"), 1, eCorr, SuggestElm());
}

XafsSpectrum mixture(double alpha, double offset = 0, double eCorr = 0)
{
    return spectrum([alpha](double e) { return 2 * (alpha * r1(e) + (1 - alpha) * r2(e)); }, offset, eCorr);
}

// A reference row as the rows keep it: shifted from construction on, its ΔE in shift.
XafsSpectrum reference(const std::function<double(double)> &f)
{
    XafsSpectrum r = spectrum(f);
    r.shifted = true;
    return r;
}

LCFRefSnapshots rows(const QVector<XafsSpectrum> &refs, const QVector<bool> &used)
{
    LCFRefSnapshots s;
    for (int i = 0; i < refs.size(); ++i)
        s << LCFRefSnapshot::of(i, used.at(i), refs.at(i));
    return s;
}

QMap<QString, double> pythonValues()
{
    QMap<QString, double> v;
    QFile f(QFINDTESTDATA("../data/analysis/lcf_values.txt"));
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!f.atEnd()) {
            const QList<QByteArray> items = f.readLine().simplified().split(' ');
            if (items.size() == 2)
                v.insert(QString::fromLatin1(items[0]), items[1].toDouble());
        }
    }
    return v;
}

// Everything one request produced, in the order it arrived.
struct Answers : public QObject
{
    QStringList order;
    QVector<LCFResult> results;
    QVector<ElemResult> elemResults;
    QVector<XafsSpectrum> curves;
    QMap<int, QPair<double, double>> shown; // row -> (fraction, amount)
    QVector<double> zs;

    void listen(AnalyzeProc *w, Qt::ConnectionType type = Qt::AutoConnection)
    {
        connect(w, &AnalyzeProc::fractionFound, this, [this](quint64 n, int row, double f, double a) {
            order << QStringLiteral("fraction %1 %2").arg(n).arg(row);
            shown.insert(row, qMakePair(f, a));
        }, type);
        connect(w, &AnalyzeProc::fittedCurve, this, [this](quint64 n, const XafsSpectrum &c) {
            order << QStringLiteral("curve %1").arg(n);
            curves << c;
        }, type);
        connect(w, &AnalyzeProc::newZ, this, [this](double z) {
            order << QStringLiteral("z");
            zs << z;
        }, type);
        connect(w, &AnalyzeProc::finished, this, [this](const LCFResult &r) {
            order << QStringLiteral("finished %1").arg(r.request);
            results << r;
        }, type);
        connect(w, &AnalyzeProc::finishedAElems, this, [this](const ElemResult &r) {
            order << QStringLiteral("elems %1").arg(r.request);
            elemResults << r;
        }, type);
    }
};

bool close(double a, double b, double rel = 1e-12)
{
    return nearlyEqual(a, b, rel);
}

} // namespace

// Plays the main window's part of a 2D LCF run: one bin request at a time, each answer filed
// into the row maps (row j, kind k -> map j + k × rows) and the residual map. Answers whose
// number is not the one awaited belong to someone else (the spectrum under the cursor).
class RunDriver : public QObject
{
    Q_OBJECT

public:
    AnalyzeCond ac;
    LCFRefSnapshots refs; // frozen for the run
    int rowCount = 2;
    std::function<XafsSpectrum(int, int)> binSpectrum;
    QVector<Analyzed2DRes *> maps;
    Analyzed2DRes zansa{QStringLiteral("a2d Zansa")};
    quint64 nextNumber = 1;
    quint64 awaited = 0;
    bool running = false;
    bool done = false;
    QVector<quint64> ignored;

    RunDriver()
    {
        for (int k = 0; k < 2; ++k) {
            for (int j = 0; j < rowCount; ++j)
                maps << new Analyzed2DRes(QStringLiteral("LCF Ref %1").arg(k + 1));
        }
    }
    ~RunDriver() override { qDeleteAll(maps); }

    quint64 send(const XafsSpectrum &s)
    {
        const quint64 n = nextNumber++;
        emit analyzeSpectrum0(s, refs, n, false, 0, 30000, SuggestElm());
        return n;
    }

    void start()
    {
        for (Analyzed2DRes *m : qAsConst(maps))
            m->resetToRegion(ac);
        zansa.resetToRegion(ac);
        running = true;
        ac.begin();
        awaited = send(binSpectrum(ac.cx, ac.cy));
    }

signals:
    void analyzeSpectrum0(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request, bool isMLCF,
                          double sE0, double eE0, const SuggestElm &sElm);

public slots:
    void answered(const LCFResult &r)
    {
        if (!running || r.request != awaited) {
            ignored << r.request;
            return;
        }
        for (int c = 0; c < r.rows.size(); ++c) {
            const int j = r.rows[c];
            maps[j]->setData(ac.cx, ac.cy, ac.bx, ac.by, r.amount[c]);
            maps[j + rowCount]->setData(ac.cx, ac.cy, ac.bx, ac.by, r.coef[c]);
        }
        zansa.setData(ac.cx, ac.cy, ac.bx, ac.by, r.Z);
        if (ac.next()) {
            awaited = send(binSpectrum(ac.cx, ac.cy));
        } else {
            running = false;
            done = true;
        }
    }
};

class TestAnalyzeProc : public QObject
{
    Q_OBJECT

    QVector<XafsSpectrum> refs;
    QMap<QString, double> py;

    LCFResult lcf(AnalyzeProc &w, const XafsSpectrum &s, const LCFRefSnapshots &r, bool mlcf = false,
                  double sE0 = 0, double eE0 = 30000)
    {
        LCFResult out;
        auto c = connect(&w, &AnalyzeProc::finished, this, [&out](const LCFResult &res) { out = res; });
        w.analyzeSpectrum0(s, r, 99, mlcf, sE0, eE0, SuggestElm());
        disconnect(c);
        return out;
    }

private slots:
    void initTestCase()
    {
        initTestGlobals();
        AnalyzeProc::registerMetaTypes();
        refs = {reference(r1), reference(r2), reference(r3)};
        py = pythonValues();
        QVERIFY(!py.isEmpty());
    }

    // The fixture's premise: base lines exactly 0 and 1 (0 and 2 for the sample).
    void fixtureIsExact()
    {
        const XafsSpectrum &R1 = refs[0];
        QCOMPARE(R1.dMut, 1.0);
        QCOMPARE(R1.preBaseDoubleNormalized.points.size(), 81);
        for (const QPointF &p : R1.preBaseDoubleNormalized.points)
            QCOMPARE(p.y(), r1(p.x()));
        for (const QPointF &p : refs[1].postBaseDoubleNormalized.points)
            QCOMPARE(p.y(), r2(p.x()) - 1);
        const XafsSpectrum s = mixture(0.25);
        QCOMPARE(s.dMut, 2.0);
        for (const QPointF &p : s.preBaseDoubleNormalized.points)
            QCOMPARE(p.y(), 0.25 * r1(p.x()) + 0.75 * r2(p.x()));
    }

    void lcfOfAKnownMixture()
    {
        AnalyzeProc w;
        Answers a;
        a.listen(&w);
        w.analyzeSpectrum0(mixture(0.25), rows(refs.mid(0, 2), {true, true}), 7, false, 0, 30000, SuggestElm());
        QCOMPARE(a.order, QStringList({"fraction 7 0", "fraction 7 1", "curve 7", "z", "finished 7"}));
        const LCFResult &r = a.results.first();
        QCOMPARE(r.status, LCFResult::Fitted);
        QCOMPARE(r.rows, QVector<int>({0, 1}));
        QVERIFY(close(r.coef[0], 0.25) && close(r.coef[1], 0.75));
        QVERIFY(close(r.amount[0], 0.5) && close(r.amount[1], 1.5)); // coefficient × edge jump 2
        // 33 inner pre-edge points with d = 0 add 1 each, the 46 others nothing: 33 / 79 / 81.
        QVERIFY(close(r.Z, 33.0 / 79 / 81, 1e-9));
        QVERIFY(close(r.Z, py["lcf_mixture_Z"], 1e-9));
        QCOMPARE(a.zs.first(), r.Z);
        QVERIFY(close(a.shown[1].first, 0.75) && close(a.shown[1].second, 1.5));
        const XafsSpectrum &curve = a.curves.first();
        QCOMPARE(curve.name, QStringLiteral("anal-LCF"));
        QCOMPARE(curve.points.size(), 81);
        for (const QPointF &p : curve.points)
            QVERIFY(qAbs(p.y() - (0.25 * r1(p.x()) + 0.75 * r2(p.x()))) < 1e-12);
        // The worker keeps the last result, too.
        QCOMPARE(w.coef, r.coef);
        QCOMPARE(w.Z, r.Z);
    }

    void lcfWindowWithoutZeros()
    {
        // From 8984 on the sample's curve is nowhere 0, and the fit is exact: Z vanishes.
        AnalyzeProc w;
        const LCFResult r = lcf(w, mixture(0.25), rows(refs.mid(0, 2), {true, true}), false, 8984, 30000);
        QVERIFY(close(r.coef[0], 0.25) && close(r.coef[1], 0.75));
        QVERIFY(qAbs(r.Z) < 1e-25);
    }

    void lcfWithOneUsedRow_data()
    {
        QTest::addColumn<int>("usedRow");
        QTest::newRow("first used") << 0;
        QTest::newRow("second used") << 1;
    }
    void lcfWithOneUsedRow()
    {
        QFETCH(int, usedRow);
        // R1 (or R2) alone against the mixture; the other row is in the list, unused.
        QVector<XafsSpectrum> list = {refs[2], refs[2]};
        list[usedRow] = refs[0];
        AnalyzeProc w;
        const LCFResult r = lcf(w, mixture(0.25), rows(list, {usedRow == 0, usedRow == 1}));
        QCOMPARE(r.rows, QVector<int>({usedRow}));
        QCOMPARE(r.coef.size(), 1);
        QVERIFY(close(r.coef[0], py["lcf_r1_only_coef"]));
        QVERIFY(close(r.amount[0], py["lcf_r1_only_amount"]));
        QVERIFY(close(r.Z, py["lcf_r1_only_Z"], 1e-9));
    }

    void noUsedRows()
    {
        AnalyzeProc w;
        Answers a;
        a.listen(&w);
        w.analyzeSpectrumByLCF(mixture(0.25), rows(refs.mid(0, 2), {false, false}), 3, 0, 30000, SuggestElm());
        const LCFResult &r = a.results.first();
        QCOMPARE(r.status, LCFResult::Fitted);
        QVERIFY(r.coef.isEmpty() && r.amount.isEmpty() && r.rows.isEmpty());
        for (const QPointF &p : a.curves.first().points)
            QCOMPARE(p.y(), 0.0);
        QVERIFY(close(r.Z, 1.0 / 81)); // every term is 1
        QCOMPARE(a.order, QStringList({"curve 3", "z", "finished 3"}));
    }

    void mlcfOfAKnownMixture()
    {
        AnalyzeProc w;
        Answers a;
        a.listen(&w);
        w.analyzeSpectrum0(mixture(0.25), rows(refs.mid(0, 2), {true, true}), 5, true, 0, 30000, SuggestElm());
        const LCFResult &r = a.results.first();
        // Raw sample = 2 + 0.5·(y1 − 1) + 1.5·(y2 − 1): S = 2, fractions 0.25 and 0.75.
        QCOMPARE(r.status, LCFResult::Fitted);
        QVERIFY(close(r.amount[0], 0.5, 1e-8) && close(r.amount[1], 1.5, 1e-8));
        QVERIFY(close(r.coef[0], 0.25, 1e-8) && close(r.coef[1], 0.75, 1e-8));
        QCOMPARE(a.curves.first().name, QStringLiteral("anal-MLCF"));
        // The MLCF curve, too, is drawn from the references' preBaseDoubleNormalized.
        for (const QPointF &p : a.curves.first().points)
            QVERIFY(qAbs(p.y() - (0.25 * r1(p.x()) + 0.75 * r2(p.x()))) < 1e-8);
    }

    void mlcfClampsNegativeCoefficients()
    {
        // Coefficients (0.5, 0.7, −0.2): S = 1.0 taken before clamping.
        const XafsSpectrum s = spectrum([](double e) {
            return 1 + 0.5 * (r1(e) - 1) + 0.7 * (r2(e) - 1) - 0.2 * (r3(e) - 1);
        });
        AnalyzeProc w;
        const LCFResult r = lcf(w, s, rows(refs, {true, true, true}), true);
        QCOMPARE(r.status, LCFResult::Fitted);
        QVERIFY(close(r.amount[0], 0.5, 1e-8) && close(r.amount[1], 0.7, 1e-8));
        QCOMPARE(r.amount[2], 0.0);
        QVERIFY(close(r.coef[0], 0.5, 1e-8) && close(r.coef[1], 0.7, 1e-8));
        QCOMPARE(r.coef[2], 0.0);
    }

    void mlcfOfAnInexactSample()
    {
        const XafsSpectrum s = spectrum([](double e) {
            return 1 + 0.01 * (e - 8950) + 0.8 * (r1(e) - 1) + (qAbs(e - 9000) <= 2 ? 0.1 : 0.0);
        });
        AnalyzeProc w;
        const LCFResult r = lcf(w, s, rows(refs.mid(0, 2), {true, true}), true);
        QVERIFY(close(r.amount[0], py["mlcf_bump_amount0"], 1e-7));
        QCOMPARE(r.amount[1], py["mlcf_bump_amount1"]);
        QVERIFY(close(r.coef[0], py["mlcf_bump_coef0"], 1e-7));
        QCOMPARE(r.coef[1], 0.0);
    }

    // Faults mended: a fit that has no solution reports NaN, never numbers that look real.
    void fitsWithoutResult_data()
    {
        QTest::addColumn<QVector<int>>("refIndex");
        QTest::addColumn<bool>("mlcf");
        QTest::addColumn<double>("sign");
        QTest::addColumn<double>("sE0");
        QTest::addColumn<QString>("why");
        QTest::newRow("identical references, LCF") << QVector<int>{0, 0} << false << 1.0 << 0.0 << "singular system";
        QTest::newRow("identical references, MLCF") << QVector<int>{0, 0} << true << 1.0 << 0.0 << "singular system";
        QTest::newRow("no point in the window") << QVector<int>{0, 1} << false << 1.0 << 20000.0
                                                 << "no sample point in the fit window";
        QTest::newRow("MLCF sum not positive") << QVector<int>{0, 1} << true << -1.0 << 0.0
                                                << "sum of the coefficients not positive";
    }
    void fitsWithoutResult()
    {
        QFETCH(QVector<int>, refIndex);
        QFETCH(bool, mlcf);
        QFETCH(double, sign);
        QFETCH(double, sE0);
        QFETCH(QString, why);
        const XafsSpectrum s = spectrum([sign](double e) { return sign * (0.5 * r1(e) + 1.5 * r2(e)); });
        AnalyzeProc w;
        Answers a;
        a.listen(&w);
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QString("%1 without result: %2").arg(mlcf ? "MLCF" : "LCF", why)));
        w.analyzeSpectrum0(s, rows({refs[refIndex[0]], refs[refIndex[1]]}, {true, true}), 11, mlcf, sE0, 30000,
                           SuggestElm());
        const LCFResult &r = a.results.first();
        QCOMPARE(r.status, LCFResult::NoResult);
        QCOMPARE(r.coef.size(), 2);
        QVERIFY(std::isnan(r.coef[0]) && std::isnan(r.coef[1]));
        QVERIFY(std::isnan(r.Z));
        QVERIFY(std::isnan(a.zs.first()));
        QVERIFY(a.curves.first().points.isEmpty());
        QVERIFY(std::isnan(a.shown[0].first));
        if (why.startsWith("sum")) {
            QCOMPARE(r.amount, QVector<double>({0.0, 0.0})); // the clamped coefficients themselves
        } else {
            QVERIFY(std::isnan(r.amount[0]) && std::isnan(r.amount[1]));
        }
        QCOMPARE(a.order.last(), QStringLiteral("finished 11"));
    }

    // Fault mended: a request that ends early is still answered, once, with its number.
    void earlyEnds()
    {
        AnalyzeProc w;
        Answers a;
        a.listen(&w);
        w.analyzeSpectrum0(mixture(0.25), rows(refs.mid(0, 2), {true, true}), 1, false, 0, 30000, SuggestElm());
        const QVector<double> before = w.coef;
        w.analyzeSpectrum0(XafsSpectrum(), rows(refs.mid(0, 2), {true, true}), 2, false, 0, 30000, SuggestElm());
        w.analyzeSpectrum0(mixture(0.25), rows(refs.mid(0, 1), {true}), 3, true, 0, 30000, SuggestElm());
        QCOMPARE(a.order.mid(5), QStringList({"finished 2", "finished 3"}));
        QCOMPARE(a.results[1].status, LCFResult::NoPoints);
        QCOMPARE(a.results[2].status, LCFResult::TooFewRows);
        QVERIFY(!a.results[1].ranFit() && !a.results[2].ranFit());
        QCOMPARE(w.coef, before);
    }

    void contAccessHidesTheRowsOnly()
    {
        AnalyzeProc w;
        Answers a;
        a.listen(&w);
        w.contAccess = true;
        w.analyzeSpectrum0(mixture(0.5), rows(refs.mid(0, 2), {true, true}), 4, false, 0, 30000, SuggestElm());
        QCOMPARE(a.order, QStringList({"curve 4", "z", "finished 4"}));
        QVERIFY(close(a.results.first().coef[0], 0.5));
        for (const QPointF &p : a.curves.first().points)
            QVERIFY(qAbs(p.y() - 0.5 * (r1(p.x()) + r2(p.x()))) < 1e-12);
    }

    void energyCorrectionMovesEveryPoint()
    {
        // Stored 3 eV higher with eCorr 3: fitted, drawn and scored at x − 3.
        AnalyzeProc w;
        Answers a;
        a.listen(&w);
        w.analyzeSpectrum0(mixture(0.25, 3, 3), rows(refs.mid(0, 2), {true, true}), 1, false, 0, 30000,
                           SuggestElm());
        const LCFResult &r = a.results.first();
        QVERIFY(close(r.coef[0], 0.25) && close(r.coef[1], 0.75));
        QVERIFY(close(r.Z, 33.0 / 79 / 81, 1e-9));
        QCOMPARE(a.curves.first().points.first().x(), firstE);
        QCOMPARE(a.curves.first().points.last().x(), lastE);
    }

    // Fault mended: a reference's energy offset counts once, whether the reference was
    // normalised before the offset was set, after it, or under another offset.
    void referenceOffsetCountsOnce_data()
    {
        QTest::addColumn<double>("offsetWhenNormalised");
        QTest::newRow("normalised at 0") << 0.0;
        QTest::newRow("normalised at the offset") << 2.0;
        QTest::newRow("normalised at another offset") << 5.0;
    }
    void referenceOffsetCountsOnce()
    {
        QFETCH(double, offsetWhenNormalised);
        // R1 stored 2 eV high: with ΔE = 2 it is the unshifted R1 of the fitting frame.
        XafsSpectrum moved = spectrum(r1, 2);
        moved.shifted = true;
        moved.shift = offsetWhenNormalised;
        moved.renormalize(1);
        moved.shift = 2;
        moved.eCorr = 2;
        const LCFRefSnapshots set = rows({moved, refs[1]}, {true, true});
        QCOMPARE(set[0].windowStart(), firstE);
        QCOMPARE(set[0].windowEnd(), lastE);
        QCOMPARE(set[0].doubleNormalizedPreBase(8988), 0.5);
        AnalyzeProc w;
        const LCFResult r = lcf(w, mixture(0.25), set);
        QVERIFY(close(r.coef[0], 0.25) && close(r.coef[1], 0.75));
    }

    void usedSetIsFrozen()
    {
        QVector<XafsSpectrum> live = refs.mid(0, 2);
        const LCFRefSnapshots frozen = rows(live, {true, true});
        live[0].preBaseDoubleNormalized = Spectrum(); // the row reloads meanwhile
        live[0].points.clear();
        AnalyzeProc w;
        const LCFResult r = lcf(w, mixture(0.25), frozen);
        QVERIFY(close(r.coef[0], 0.25));
    }

    void nanEnergyIsReported()
    {
        const LCFRefSnapshot r = LCFRefSnapshot::of(0, true, refs[0]);
        QTest::ignoreMessage(QtDebugMsg, "nan EeV in XafsSpectrum::doubleNormalizedPreBase");
        r.doubleNormalizedPreBase(NaN);
    }

    // Element analysis, on the worked spectrum: 8970 … 9000 eV in steps of 5.
    void elements_data()
    {
        QTest::addColumn<double>("offset");    // added to the stored energies
        QTest::addColumn<double>("shift");     // the spectrum's own shift, when not 0
        QTest::addColumn<double>("thDMut");
        QTest::addColumn<bool>("noNeg");
        QTest::addColumn<double>("roiStart");
        QTest::addColumn<QVector<double>>("expected"); // jump, dMut, muPlus, muMinus, dE, roi, nroi
        QTest::newRow("worked row") << 0.0 << 0.0 << 0.1 << false << 8990.0
                                    << QVector<double>{1, 1, 1, 0, -2.5, 1, 1};
        QTest::newRow("jump equal to the threshold") << 0.0 << 0.0 << 1.0 << false << 8990.0
                                                     << QVector<double>{1, 0, 0, 0, 0, -1, -1};
        // Points 4 eV higher: the half height is crossed between 8984 and 8989.
        QTest::newRow("edge 1.5 eV high") << 4.0 << 0.0 << 0.1 << false << 8990.0
                                          << QVector<double>{1, 1, 1, 0, 1.5, 0.8, 0.8};
        // The same effective energies through the spectrum's shift.
        QTest::newRow("shifted spectrum") << 0.0 << -4.0 << 0.1 << false << 8990.0
                                          << QVector<double>{1, 1, 1, 0, 1.5, 0.8, 0.8};
        QTest::newRow("empty ROI") << 0.0 << 0.0 << 0.1 << false << 9000.0
                                   << QVector<double>{1, 1, 1, 0, -2.5, 0, 0};
    }
    void elements()
    {
        QFETCH(double, offset);
        QFETCH(double, shift);
        QFETCH(double, thDMut);
        QFETCH(bool, noNeg);
        QFETCH(double, roiStart);
        QFETCH(QVector<double>, expected);
        Spectrum points;
        const double values[] = {0, 0, 0.2, 0.6, 1.0, 1.0, 1.0};
        for (int i = 0; i < 7; ++i)
            points.append(8970 + 5 * i + offset, values[i]);
        XafsSpectrum s;
        static_cast<Spectrum &>(s) = points;
        if (shift != 0) {
            s.shifted = true;
            s.shift = shift;
        }
        ElemCtrlSnapshot row = ElemCtrlSnapshot::fromTexts("8985", "10", QString::number(roiStart), "9000",
                                                           QString::number(thDMut), noNeg);
        AnalyzeProc w;
        Answers a;
        a.listen(&w);
        w.analyzeSpectrumElems0(s, {row}, 8, 0, AElemsCondsSnapshot());
        QCOMPARE(a.order, QStringList({"elems 8"}));
        const ElemResult &r = a.elemResults.first();
        const QVector<double> got = {r.jumps[0], r.dMut[0], r.muPlus[0], r.muMinus[0], r.dE[0], r.roi[0], r.nroi[0]};
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(close(got[i], expected[i]), qPrintable(QString("%1: %2").arg(i).arg(got[i])));
        QCOMPARE(r.ratioToMain, QVector<double>({r.dMut[0] == 0 ? 0.0 : 1.0}));
        QCOMPARE(w.dE, r.dE);
    }

    void elementBackgroundsAndRatios()
    {
        XafsSpectrum s;
        const double values[] = {0, 0, 0.2, 0.6, 1.0, 1.0, 1.0};
        for (int i = 0; i < 7; ++i)
            s.append(8970 + 5 * i, values[i]);
        const ElemCtrlSnapshot worked = ElemCtrlSnapshot::fromTexts("8985", "10", "8990", "9000", "0.1", false);
        ElemCtrlSnapshot halfJump = worked; // jump 1.0 − 0.2 between 8980 and 8990
        halfJump.prePostDE = 5;
        ElemCtrlSnapshot below = worked;
        below.thDMut = 5;
        ElemCtrlSnapshot negativeRoi = ElemCtrlSnapshot::fromTexts("8985", "10", "8970", "8980", "0.1", true);
        negativeRoi.eng = 8990; // μ⁻ = 0.2 at 8980; the ROI points 8970 and 8975 lie below it
        AElemsCondsSnapshot bg = AElemsCondsSnapshot::fromTexts("0.25", "7", "-1", "5");
        AnalyzeProc w;
        Answers a;
        a.listen(&w);
        w.analyzeSpectrumElems0(s, {worked, halfJump, below, negativeRoi}, 1, 1, bg);
        const ElemResult &r = a.elemResults.first();
        QVERIFY(close(r.jumps[1], 0.8));
        QCOMPARE(r.jumps[2], 1.0); // the measured jump, below threshold or not
        QCOMPARE(r.dMut[2], 0.25);
        QCOMPARE(r.muPlus[2], 0.25);
        QCOMPARE(r.muMinus[2], 0.25);
        QCOMPARE(r.dE[2], 7.0);
        QCOMPARE(r.roi[2], -1.0);
        QCOMPARE(r.nroi[2], 5.0);
        QCOMPARE(r.roi[3], -1.0); // NoNeg: background ROI values, measured jump and shift kept
        QCOMPARE(r.nroi[3], 5.0);
        QVERIFY(close(r.dMut[3], 0.8));
        QVERIFY(close(r.dE[3], 8982.5 - 8990));
        // Ratios to row 1's jump 0.8.
        QVERIFY(close(r.ratioToMain[0], 1.25) && close(r.ratioToMain[2], 0.3125));

        // A main target without jump, or no main target at all: the ratios are the jumps.
        for (int mainT : {2, -1, 9}) {
            bg.bgDMut = 0;
            w.analyzeSpectrumElems0(s, {worked, halfJump, below}, 2, mainT, bg);
            const ElemResult &q = a.elemResults.last();
            QCOMPARE(q.ratioToMain, q.dMut);
        }
    }

    void elementEdgeCases()
    {
        AnalyzeProc w;
        Answers a;
        a.listen(&w);
        w.analyzeSpectrumElems0(mixture(0.5), {}, 1, 0, AElemsCondsSnapshot());
        QVERIFY(a.elemResults.last().dMut.isEmpty() && a.elemResults.last().ratioToMain.isEmpty());
        XafsSpectrum one;
        one.append(9000, 0.7);
        const ElemCtrlSnapshot row = ElemCtrlSnapshot::fromTexts("8985", "10", "8990", "x", "-1", false);
        w.analyzeSpectrumElems0(one, {row}, 2, 0, AElemsCondsSnapshot());
        const ElemResult &r = a.elemResults.last();
        QCOMPARE(r.muPlus[0], 0.7);
        QCOMPARE(r.dMut[0], 0.0); // above the threshold −1
        QCOMPARE(r.dE[0], 0.0);
        QCOMPARE(r.roi[0], 0.0);
        QCOMPARE(a.order, QStringList({"elems 1", "elems 2"}));
    }

    // Fault mended: edge energies are read only for atomic numbers inside the edge table.
    void edgeTableLookupsAreChecked()
    {
        loadVictoreenTable();
        QVERIFY(close(1000 * edgeEnergyKeV(29, 0), 8984.36029));
        for (int Z : {-1, 0, 93, 99, 100, 110, 111, 100000})
            QCOMPARE(edgeEnergyKeV(Z, 0), 0.0);
        QCOMPARE(edgeEnergyKeV(29, 4), 0.0);
    }

    // The thread protocol: answers come back queued, in order, one per request, each with its
    // number; a 2D run ignores the answer meant for the spectrum under the cursor.
    void threadProtocolAndA2DRun()
    {
        QThread thread;
        auto *worker = new AnalyzeProc;
        worker->moveToThread(&thread);
        thread.start();
        Answers a;
        a.listen(worker, Qt::QueuedConnection);

        RunDriver run;
        run.refs = rows(refs.mid(0, 2), {true, true});
        connect(&run, &RunDriver::analyzeSpectrum0, worker, &AnalyzeProc::analyzeSpectrum0);
        connect(worker, &AnalyzeProc::finished, &run, &RunDriver::answered);
        // Bins of 3 × 3 on an 8 × 6 image: centres x = 1, 4, 7 and y = 1, 4. Bin k holds the
        // mixture with α = (k + 1) / 8.
        run.ac.init(8, 6, 1, 1, QRectF(0, 0, 8, 6), -1, -1);
        run.binSpectrum = [](int cx, int cy) { return mixture((cx / 3 + 3 * (cy / 3) + 1) / 8.0); };

        // Under the cursor: pure R1 (α = 1), sent just before the run starts.
        const quint64 cursor = run.send(mixture(1.0));
        worker->contAccess = true;
        run.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.done, 20000);
        worker->contAccess = false;
        // An early end is answered too.
        const quint64 empty = run.send(XafsSpectrum());
        QTRY_COMPARE_WITH_TIMEOUT(a.results.size(), 8, 20000);
        thread.quit();
        thread.wait();
        delete worker;

        QCOMPARE(run.ignored, QVector<quint64>({cursor, empty}));
        QVector<quint64> numbers;
        for (const LCFResult &r : a.results)
            numbers << r.request;
        QCOMPARE(numbers, QVector<quint64>({1, 2, 3, 4, 5, 6, 7, 8}));
        for (int n = 2; n <= 7; ++n) // the run's answers leave the rows alone
            QVERIFY(a.order.filter(QStringLiteral("fraction %1 ").arg(n)).isEmpty());
        QCOMPARE(a.order.last(), QStringLiteral("finished 8"));
        QVERIFY(close(a.results.first().coef[0], 1.0));

        // The maps: kind 0 amounts (2α for R1), kind 1 coefficients (α for R1, 1 − α for R2).
        Analyzed2DRes *coefR1 = run.maps[0 + 1 * 2];
        Analyzed2DRes *coefR2 = run.maps[1 + 1 * 2];
        Analyzed2DRes *amountR1 = run.maps[0];
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                const double alpha = (x / 3 + 3 * (y / 3) + 1) / 8.0;
                QVERIFY(close(mapPixel(*coefR1, y * 8 + x), alpha));
                QVERIFY(close(mapPixel(*coefR2, y * 8 + x), 1 - alpha));
                QVERIFY(close(mapPixel(*amountR1, y * 8 + x), 2 * alpha));
            }
        }
        QVERIFY(close(coefR1->dataMin, 0.125) && close(coefR1->dataMax, 0.75));
        QCOMPARE(QPoint(coefR1->maxX, coefR1->maxY), QPoint(7, 4));
        QVERIFY(run.zansa.dataMax > 0 && run.zansa.dataMax < 0.01);

        // 16-bit export of the blocks at the fixed scale 0 .. 1: int(α × 65535).
        std::unique_ptr<quint16[]> out(coefR1->tiffDataForSave(true, 0, 1, true));
        QCOMPARE(coefR1->valuesWritten, 6);
        for (int k = 0; k < 6; ++k)
            QCOMPARE(int(out[k]), int((k + 1) / 8.0 * 65535));
        QTemporaryDir dir;
        const QString path = dir.filePath("coef.txt");
        coefR1->saveAsText(QFileInfo(path), true, false);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("\n0.125,0.25,0.375\n0.5,0.625,0.75\n"));
    }

    // An element run filed into the seven maps of each row (row j, kind i -> map j + 7i),
    // with an edge shift of known size: bin k is the worked spectrum moved k eV up.
    void elementRunMaps()
    {
        AnalyzeProc w;
        const ElemCtrlSnapshots rowsNow = {ElemCtrlSnapshot::fromTexts("8985", "10", "8990", "9000", "0.1", false)};
        QVector<Analyzed2DRes *> maps;
        for (int i = 0; i < 7; ++i)
            maps << new Analyzed2DRes(QStringLiteral("Elem Ctrl %1").arg(i));
        AnalyzeCond ac;
        ac.init(4, 1, 0, 0, QRectF(0, 0, 4, 1), -1, -1);
        for (Analyzed2DRes *m : maps)
            m->resetToRegion(ac);
        ElemResult last;
        connect(&w, &AnalyzeProc::finishedAElems, this, [&last](const ElemResult &r) { last = r; });
        ac.begin();
        do {
            XafsSpectrum s;
            const double values[] = {0, 0, 0.2, 0.6, 1.0, 1.0, 1.0};
            for (int i = 0; i < 7; ++i)
                s.append(8970 + 5 * i + ac.cx, values[i]);
            w.analyzeSpectrumElems0(s, rowsNow, quint64(ac.cx), 0, AElemsCondsSnapshot());
            QCOMPARE(last.request, quint64(ac.cx));
            const QVector<double> *kinds[7] = {&last.dMut, &last.ratioToMain, &last.muPlus, &last.muMinus,
                                               &last.dE, &last.roi, &last.nroi};
            for (int i = 0; i < 7; ++i)
                maps[i]->setData(ac.cx, ac.cy, ac.bx, ac.by, kinds[i]->at(0));
        } while (ac.next());
        // Crossing midpoints 8982.5 + k (the half height 0.5 lies between the 0.2 and 0.6 points).
        for (int k = 0; k < 4; ++k)
            QVERIFY(close(mapPixel(*maps[4], k), -2.5 + k));
        QCOMPARE(mapPixel(*maps[0], 3), 1.0);
        QCOMPARE(mapPixel(*maps[1], 2), 1.0);
        QVERIFY(close(maps[4]->dataMin, -2.5) && close(maps[4]->dataMax, 0.5));
        qDeleteAll(maps);
    }
};

QTEST_MAIN(TestAnalyzeProc)
#include "tst_analyzeproc.moc"
