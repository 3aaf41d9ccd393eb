/*
 * Checks how an X-ray absorption spectrum is normalised: two base lines are fitted around an edge
 * guess, the edge is refined, and four derived curves are built from the lines and the jump.
 * Expected numbers come from a JSON reference file, from small spectra worked out by hand, or from
 * a second object built in a different way. The constructor normalises at once when there are
 * points, so many tests construct an object and read its fields, while others call the separate
 * steps themselves. initTestCase has to succeed first, because it sets up the globals, the types
 * for queued calls and the reference file the later tests read.
 */
#include "spectrum/XafsSpectrum.h"

#include "support/CoreTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cmath>

namespace {

// Values from tests/data/spectrum/make_reference.py come from least-squares solves by another
// method; they agree with the program's normal equations to well below these tolerances.
bool close(double a, double b, double tol)
{
    // The tolerance is absolute while the expected value is below 1 in size and relative above it:
    // 1e-12 against an edge of 8980 eV allows about 9e-9 eV.
    return std::fabs(a - b) <= tol * std::max(1.0, std::fabs(b));
}

QString diff(double a, double b)
{
    // Seventeen significant digits tell any two different doubles apart, so a failure at 1e-12
    // still shows a difference.
    return QStringLiteral("actual %1, expected %2").arg(a, 0, 'g', 17).arg(b, 0, 'g', 17);
}

// A key missing from the JSON reads as false or 0 and overwrites the default of SuggestElm:
// without "Z" the result has Z 0, not 29. Reference cases therefore have to spell out the fields
// they rely on.
SuggestElm suggestionFrom(const QJsonObject &o)
{
    SuggestElm c;
    c.use = o.value("use").toBool();
    c.Z = o.value("Z").toInt();
    c.edge = o.value("edge").toInt();
    c.E0 = o.value("E0").toDouble();
    c.preEnd = o.value("preEnd").toDouble();
    c.postStart = o.value("postStart").toDouble();
    c.thJumpSigma = o.value("thJumpSigma").toDouble();
    return c;
}

Spectrum spectrumFrom(const QJsonObject &o)
{
    Spectrum s;
    const QJsonArray xs = o.value("x").toArray();
    const QJsonArray ys = o.value("y").toArray();
    for (int i = 0; i < xs.size(); ++i)
        s.append(xs[i].toDouble(), ys[i].toDouble());
    const double shift = o.value("shift").toDouble();
    // A missing or zero shift leaves the spectrum unshifted, so the reference cases need the key
    // only when they test a shift.
    if (shift != 0) {
        s.shifted = true;
        s.shift = shift;
    }
    return s;
}

// An unreadable or malformed file gives an empty array, which initTestCase turns into a failure.
QJsonArray referenceCases()
{
    QFile f(QFINDTESTDATA("../data/spectrum/normalize_reference.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).array();
}

// An unknown name gives an empty object, whose fields then read as zeros and empty arrays.
QJsonObject referenceCase(const QString &name)
{
    for (const QJsonValue &v : referenceCases())
        if (v.toObject().value("name").toString() == name)
            return v.toObject();
    return {};
}

// A tanh edge at 8980 eV on a 1 eV grid with a steep pre-edge and a falling post-edge (the pre
// line gets a junction).
Spectrum crossingSpectrum(double offset = 0)
{
    Spectrum s;
    for (int i = 0; i < 200; ++i) {
        // The grid runs from 8880 to 9079 eV. Below the edge the slope is +0.005 per eV and above
        // it 0.005 − 0.01 = −0.005. The two trends are 0.6 apart at 8980 eV and meet at 9040 eV,
        // inside the data, where a division by their distance would have nothing to divide by;
        // hence the junction.
        const double e = 8880 + i;
        const double step = 0.5 * (1 + std::tanh((e - 8980) / 1.5));
        s.append(e, offset + 0.2 + 5e-3 * (e - 8880) + step * (0.6 - 1e-2 * (e - 8980)));
    }
    return s;
}

// Numbers are compared exactly, which suits results of the same arithmetic on the same input. A
// NaN in one of the compared numbers makes the lines differ, even from themselves.
bool sameLine(const VictLine &a, const VictLine &b, bool withCubic)
{
    return a.fitOk == b.fitOk && a.linear == b.linear && a.c0 == b.c0 && a.C == b.C && a.D == b.D
        && a.slope == b.slope && a.rms == b.rms && a.nPoints == b.nPoints && a.rangeStart == b.rangeStart
        && a.rangeEnd == b.rangeEnd && a.junctionMode == b.junctionMode && a.junctionActive == b.junctionActive
        && a.junctionAfterEnd == b.junctionAfterEnd && a.controlPoints == b.controlPoints && a.points == b.points
        && (!withCubic || (a.a3 == b.a3 && a.a2 == b.a2 && a.a1 == b.a1 && a.a0 == b.a0));
}

// Everything a normalisation produces. The cubic coefficients are left out on request: in the
// Bezier mode they are unused, and the jump correction adds to a0 on every normalisation.
bool sameResult(const XafsSpectrum &a, const XafsSpectrum &b, bool withCubic = true)
{
    // Name, condition and eCorr are not compared, so a test that cares about them checks them
    // itself.
    return a.points == b.points && a.smoothed == b.smoothed && a.edge == b.edge && a.dMut == b.dMut
        && sameLine(a.pre, b.pre, withCubic) && sameLine(a.post, b.post, withCubic)
        && a.normalized.points == b.normalized.points
        && a.preBaseDoubleNormalized.points == b.preBaseDoubleNormalized.points
        && a.postBaseNormalized.points == b.postBaseNormalized.points
        && a.postBaseDoubleNormalized.points == b.postBaseDoubleNormalized.points;
}

} // namespace

// Receives spectra through queued calls in its own thread.
class Receiver : public QObject
{
    Q_OBJECT
public:
    XafsSpectrum spectrum;
    SuggestElm cond;
    // Written by the receiving thread and polled by the test thread, so it has to be atomic.
    std::atomic<bool> received {false};

public slots:
    void take(XafsSpectrum s, SuggestElm c)
    {
        spectrum = s;
        cond = c;
        // Set last: once the test thread sees true, both copies above are complete and can be
        // read.
        received = true;
    }
};

class TestXafsSpectrum : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void suggestionDefaults();
    void defaultConstructor();
    void setCond_data();
    void setCond();
    void constructorFromSpectrum();
    void emptySpectrumIsNotNormalized();
    void normalizeAgainstReference_data();
    void normalizeAgainstReference();
    void negativeJumpAtGuess();
    void rejectedResultKeepsCurves();
    void normalizeTwice();
    void staleJunctionIsNotRead();
    void refineEdgeShortSpectra();
    void doubleNormalizedLookups();
    void queuedCopy();
};

void TestXafsSpectrum::initTestCase()
{
    initCoreTestGlobals();
    // The queued call in queuedCopy names its argument types as text, and Qt can copy such
    // arguments into the event only for registered types.
    qRegisterMetaType<XafsSpectrum>("XafsSpectrum");
    qRegisterMetaType<SuggestElm>("SuggestElm");
    qRegisterMetaType<XafsSpectrum *>("XafsSpectrum*");
    // A failure in initTestCase keeps the other tests from running, so a missing reference file
    // cannot pass for a run without cases.
    QVERIFY(!referenceCases().isEmpty());
}

void TestXafsSpectrum::suggestionDefaults()
{
    const SuggestElm c;
    QVERIFY(!c.use);
    QCOMPARE(c.Z, 29);
    QCOMPARE(c.edge, 0);
    QCOMPARE(c.E0, 8984.36029);
    QCOMPARE(c.preEnd, -20.0);
    QCOMPARE(c.postStart, 20.0);
    QCOMPARE(c.thJumpSigma, 1.0);
}

void TestXafsSpectrum::defaultConstructor()
{
    const XafsSpectrum x;
    QCOMPARE(x.name, QStringLiteral("No Name"));
    QCOMPARE(x.plainFile, 1);
    QCOMPARE(x.linear, 1);
    QVERIFY(!x.cond.use);
    QCOMPARE(x.cond.E0, 8984.36029);
    QCOMPARE(x.preStart, -1000.0);
    QCOMPARE(x.preEnd, -10.0);
    QCOMPARE(x.postStart, 10.0);
    QCOMPARE(x.postEnd, 1000.0);
    QCOMPARE(x.edge, 0.0);
    QCOMPARE(x.dMut, 0.0);
    QCOMPARE(x.eCorr, 0.0);
    QVERIFY(x.points.isEmpty());
    QVERIFY(x.normalized.points.isEmpty());
    QVERIFY(x.i0Curve.points.isEmpty());
    QCOMPARE(x.pre.junctionMode, 2);
    QCOMPARE(x.minYIndex, -1879048193);
}

void TestXafsSpectrum::setCond_data()
{
    QTest::addColumn<bool>("use");
    QTest::addColumn<double>("preEnd");
    QTest::addColumn<double>("postStart");
    // The condition in setCond carries −35 and 42 in both rows. With the suggestion off they must
    // be ignored and the spectrum's own ±10 eV stay in force.
    QTest::newRow("suggestion off") << false << -10.0 << 10.0;
    QTest::newRow("suggestion on") << true << -35.0 << 42.0;
}

void TestXafsSpectrum::setCond()
{
    QFETCH(bool, use);
    QFETCH(double, preEnd);
    QFETCH(double, postStart);
    // Starts from values that setCond has to change: linear 0, eCorr 1.5 and, below, plainFile 0
    // and a nonzero jump. Starting from the defaults, the checks would pass even if nothing were
    // reset.
    XafsSpectrum x(crossingSpectrum(), "s", 0, 1.5, SuggestElm());
    x.plainFile = 0;
    QVERIFY(x.dMut != 0);
    const VictLine preBefore = x.pre;
    SuggestElm c;
    c.use = use;
    c.E0 = 7112;
    c.preEnd = -35;
    c.postStart = 42;
    x.setCond("renamed", c);
    QCOMPARE(x.name, QStringLiteral("renamed"));
    QCOMPARE(x.cond.E0, 7112.0);
    QCOMPARE(x.cond.use, use);
    QCOMPARE(x.plainFile, 1);
    QCOMPARE(x.linear, 1);
    QCOMPARE(x.preStart, -1000.0);
    QCOMPARE(x.preEnd, preEnd);
    QCOMPARE(x.postStart, postStart);
    QCOMPARE(x.postEnd, 1000.0);
    // QCOMPARE is relative for doubles, so against 0.0 only an exact zero passes.
    QCOMPARE(x.edge, 0.0);
    QCOMPARE(x.dMut, 0.0);
    QCOMPARE(x.eCorr, 0.0);
    // Lines and curves are left as they were.
    QVERIFY(sameLine(x.pre, preBefore, true));
    // The curves thus still belong to the old condition after setCond, until the spectrum is
    // normalised again.
    QCOMPARE(x.normalized.points.size(), 200);
}

void TestXafsSpectrum::constructorFromSpectrum()
{
    Spectrum s = crossingSpectrum();
    // Differs from a freshly made spectrum, so that the check on x.use below shows the field was
    // copied.
    s.use = false;
    s.shifted = true;
    s.shift = 3;
    SuggestElm c;
    c.Z = 26;
    XafsSpectrum x(s, "bin", 1, 2.5, c);
    QCOMPARE(x.name, QStringLiteral("bin"));
    QCOMPARE(x.cond.Z, 26);
    QCOMPARE(x.linear, 1);
    QCOMPARE(x.eCorr, 2.5); // stored, never used by the normalisation
    QVERIFY(!x.use);
    QVERIFY(x.shifted);
    QCOMPARE(x.shift, 3.0);
    QCOMPARE(x.points, s.points);
    QCOMPARE(x.maxYIndex, s.maxYIndex);
    QCOMPARE(x.smoothed.size(), 200);
    // The derived curves lie at effective energies and are not shifted themselves.
    QCOMPARE(x.normalized.points.size(), 200);
    // The effective energy is the stored one minus the shift: 8880 − 3 = 8877.
    QCOMPARE(x.normalized.points.first().x(), 8877.0);
    // If the curve kept the flag as well, the shift would be taken off twice and the first point
    // would count as 8874 eV.
    QVERIFY(!x.normalized.shifted);
    QVERIFY(x.edge > 8970 && x.edge < 8985);

    // The same points unshifted give the same result 3 eV higher, whatever eCorr is.
    Spectrum u = crossingSpectrum();
    XafsSpectrum y(u, "bin", 1, -7, c);
    QCOMPARE(y.edge, x.edge + 3);
    // The fits run over energies 3 eV apart and round differently, so the jump is compared within
    // a tolerance.
    QVERIFY(close(y.dMut, x.dMut, 1e-9));

    XafsSpectrum v(u, "vic", 0, 0, c);
    QCOMPARE(v.linear, 0);
    QCOMPARE(v.pre.linear, 0);
    QCOMPARE(v.post.linear, 0);
}

void TestXafsSpectrum::emptySpectrumIsNotNormalized()
{
    Spectrum s;
    // Two smoothed values without any points serve as a marker: they survive only if smoothing is
    // not run.
    s.smoothed = {1, 2};
    XafsSpectrum x(s, "empty", 1, 4, SuggestElm());
    QCOMPARE(x.smoothed, s.smoothed);
    QCOMPARE(x.edge, 0.0);
    QCOMPARE(x.eCorr, 4.0);
    QVERIFY(!x.pre.fitOk);
    QCOMPARE(x.pre.rangeEnd, 0.0);

    // More markers, which a normalisation would overwrite. renormalize tests for points first and
    // must leave them all in place.
    x.edge = 5;
    x.dMut = 6;
    x.normalized.append(1, 1);
    x.renormalize(1);
    QCOMPARE(x.edge, 5.0);
    QCOMPARE(x.dMut, 6.0);
    QCOMPARE(x.normalized.points.size(), 1);
    QCOMPARE(x.smoothed, s.smoothed);

    // normalize itself does not test for points and gets through an empty spectrum.
    x.normalize(1);
    QCOMPARE(x.edge, 0.0);
    QVERIFY(x.normalized.points.isEmpty());
}

void TestXafsSpectrum::normalizeAgainstReference_data()
{
    QTest::addColumn<QJsonObject>("ref");
    for (const QJsonValue &v : referenceCases())
        QTest::newRow(qPrintable(v.toObject().value("name").toString())) << v.toObject();
}

void TestXafsSpectrum::normalizeAgainstReference()
{
    QFETCH(QJsonObject, ref);
    const QJsonObject ex = ref.value("expected").toObject();
    const SuggestElm cond = suggestionFrom(ref.value("cond").toObject());
    const int linear = ref.value("linear").toInt();
    const XafsSpectrum x(spectrumFrom(ref), "ref", linear, 0, cond);
    // Any nonzero value means straight lines, which are held to 1e-8; the other line form is
    // allowed 2e-6.
    const double tol = linear ? 1e-8 : 2e-6;

    QVERIFY2(close(x.edge, ex.value("edge").toDouble(), 1e-12), qPrintable(diff(x.edge, ex.value("edge").toDouble())));
    QVERIFY2(close(x.dMut, ex.value("dMut").toDouble(), tol), qPrintable(diff(x.dMut, ex.value("dMut").toDouble())));

    const VictLine *lines[] = {&x.pre, &x.post};
    const char *names[] = {"pre", "post"};
    for (int k = 0; k < 2; ++k) {
        const VictLine &l = *lines[k];
        const QJsonObject e = ex.value(names[k]).toObject();
        const QByteArray what = names[k];
        QCOMPARE(l.linear, e.value("linear").toInt());
        QCOMPARE(l.fitOk, e.value("fitOk").toBool());
        QCOMPARE(l.nPoints, e.value("nPoints").toInt());
        // The range ends carry the first edge guess and the offsets.
        QVERIFY2(close(l.rangeStart, e.value("rangeStart").toDouble(), 1e-12), what);
        QVERIFY2(close(l.rangeEnd, e.value("rangeEnd").toDouble(), 1e-12), what);
        // The absolute part carries the check when a line fits almost exactly and rms is near
        // zero; for an rms of 0.01 the allowance is 1.1e-8.
        QVERIFY2(std::fabs(l.rms - e.value("rms").toDouble()) <= 1e-9 + 1e-6 * e.value("rms").toDouble(),
                 qPrintable(what + diff(l.rms, e.value("rms").toDouble())));
        // The slope is compared only for straight lines; the other form is checked through its
        // values at the probes.
        if (linear)
            QVERIFY2(std::fabs(l.slope - e.value("slope").toDouble()) < 1e-10,
                     qPrintable(what + diff(l.slope, e.value("slope").toDouble())));
        // A mismatch prints the slopes of both lines; lines[1 - k] is the other one, post for k =
        // 0 and pre for k = 1.
        QVERIFY2(
            l.junctionActive == e.value("junctionActive").toBool(),
            qPrintable(what
                       + QString(" slope %1 other %2").arg(l.slope, 0, 'g', 17).arg(lines[1 - k]->slope, 0, 'g', 17)));
        // The side and the sampled curve of a junction are checked only when there is one.
        if (l.junctionActive) {
            QCOMPARE(l.junctionAfterEnd, e.value("junctionAfterEnd").toBool());
            QCOMPARE(l.points.size(), 100);
        }
        // Each probe is a pair of an energy and the line's expected value there.
        for (const QJsonValue &p : e.value("probes").toArray()) {
            const double at = p.toArray()[0].toDouble();
            const double expected = p.toArray()[1].toDouble();
            QVERIFY2(close(l.lineValue(at), expected, tol),
                     qPrintable(what + " at " + QString::number(at, 'g', 12) + ": " + diff(l.lineValue(at), expected)));
        }
    }

    const QJsonArray norm = ex.value("normalized").toArray();
    const QJsonArray dbl = ex.value("preBaseDoubleNormalized").toArray();
    QCOMPARE(x.normalized.points.size(), norm.size());
    QCOMPARE(x.preBaseDoubleNormalized.points.size(), dbl.size());
    QCOMPARE(x.postBaseNormalized.points.size(), x.points.size());
    QCOMPARE(x.postBaseDoubleNormalized.points.size(), x.points.size());
    // The jump the curves were built with, before the final check.
    const double dMutComputed = x.post.lineValue(x.refineEdge()) - x.pre.lineValue(x.refineEdge());
    QVERIFY2(close(dMutComputed, ex.value("dMutComputed").toDouble(), tol),
             qPrintable(diff(dMutComputed, ex.value("dMutComputed").toDouble())));
    for (int i = 0; i < norm.size(); ++i) {
        const double X = x.effectiveX(i);
        QCOMPARE(x.normalized.points[i].x(), X);
        // The curves divide by the jump, which enlarges an error in the lines when the jump is
        // below 1, so they get ten times the tolerance.
        QVERIFY2(close(x.normalized.points[i].y(), norm[i].toDouble(), tol * 10),
                 qPrintable(QString::number(i) + " " + diff(x.normalized.points[i].y(), norm[i].toDouble())));
        QVERIFY2(
            close(x.preBaseDoubleNormalized.points[i].y(), dbl[i].toDouble(), tol * 10),
            qPrintable(QString::number(i) + " " + diff(x.preBaseDoubleNormalized.points[i].y(), dbl[i].toDouble())));
        // The other two curves follow from these by their definitions.
        const double q = x.post.lineValue(X);
        const double p = x.pre.lineValue(X);
        const double y = x.points[i].y();
        // One fixed jump scales the first curve, while the second uses the distance between the
        // lines at this energy. A point on the post line gives 0 in both; a point on the pre line
        // gives −1 in the second.
        QCOMPARE(x.postBaseNormalized.points[i].y(), (y - q) / dMutComputed);
        QCOMPARE(x.postBaseDoubleNormalized.points[i].y(), (y - q) / (q - p));
    }
    QCOMPARE(x.normalized.minYIndex >= 0, true);
}

// Flat 1.0 below 9000 eV and 0.9 above: the lines give a jump of −0.1 at the guess, and each
// line moves 0.055 away from the other before the junctions are built.
void TestXafsSpectrum::negativeJumpAtGuess()
{
    XafsSpectrum x;
    for (int i = 0; i <= 200; ++i) {
        const double e = 8900 + i;
        x.append(e, e < 9000 ? 1.0 : 0.9);
    }
    VictLine pre, post;
    // These windows hold the same points as a guess of 9000 eV with the default offsets of ±10 and
    // ±1000 eV, so the two separate fits are the lines before any correction.
    pre.fit(x, 8900, 8990, 1);
    post.fit(x, 9010, 9100, 1);
    const double jump = post.lineValue(9000) - pre.lineValue(9000);
    QVERIFY(close(jump, -0.1, 1e-9));

    QVERIFY(x.fitBaseLines(9000, 1));
    QVERIFY(close(x.pre.c0, pre.c0 + 0.55 * 0.1, 1e-9));
    QVERIFY(close(x.post.c0, post.c0 - 0.55 * 0.1, 1e-9));
    // a0 is zero in a new spectrum, so after one call it holds the correction alone: 0.55 · 0.1 =
    // 0.055.
    QVERIFY(close(x.pre.a0, 0.055, 1e-9));
    QVERIFY(close(x.post.a0, -0.055, 1e-9));
    QVERIFY(close(x.pre.plainValue(9000) - x.post.plainValue(9000), 0.21, 1e-9)); // −0.1 became −0.21
    // The correction only moves the line up or down and must not tilt it.
    QCOMPARE(x.pre.slope, pre.slope);

    // A positive jump leaves the lines alone.
    XafsSpectrum y;
    for (int i = 0; i <= 200; ++i) {
        const double e = 8900 + i;
        y.append(e, e < 9000 ? 0.9 : 1.0);
    }
    QVERIFY(y.fitBaseLines(9000, 1));
    QCOMPARE(y.pre.a0, 0.0);
    QCOMPARE(y.post.a0, 0.0);
    QVERIFY(close(y.post.plainValue(9000) - y.pre.plainValue(9000), 0.1, 1e-9));

    // Too few points: the fits fail, the result says so.
    XafsSpectrum z;
    z.append(1, 1);
    z.append(2, 2);
    // With the guess at 1.5 the pre range ends at −8.5 and the post range starts at 11.5, so
    // neither holds one of the two points.
    QVERIFY(!z.fitBaseLines(1.5, 1));
}

// A refined edge outside the window is put back to E0 with no jump, and the curves keep the
// values of the rejected jump.
void TestXafsSpectrum::rejectedResultKeepsCurves()
{
    const QJsonObject ref = referenceCase("tanh_far_suggestion");
    const SuggestElm cond = suggestionFrom(ref.value("cond").toObject());
    const XafsSpectrum x(spectrumFrom(ref), "far", 1, 0, cond);
    QCOMPARE(x.edge, 9100.0);
    QCOMPARE(x.dMut, 0.0);
    // Dividing by the reported jump of 0 would give infinities or NaN here.
    for (const QPointF &p : x.normalized.points)
        QVERIFY(std::isfinite(p.y()));
    const double computed = x.post.lineValue(x.refineEdge()) - x.pre.lineValue(x.refineEdge());
    const int i = 20;
    const double y = x.points[i].y();
    // At this point the curve is 1 plus the distance from the post line in units of the computed
    // jump, which shows that the rejected jump was used and not the 0 now stored.
    QVERIFY(close(x.normalized.points[i].y(), (y - x.post.lineValue(x.effectiveX(i))) / computed + 1, 1e-12));
}

void TestXafsSpectrum::normalizeTwice()
{
    XafsSpectrum x(crossingSpectrum(), "twice", 1, 0, SuggestElm());
    // Without a junction the size checks below would say nothing about rebuilding one.
    QVERIFY(x.pre.junctionActive);
    const XafsSpectrum once = x;
    x.renormalize(1);
    // A second run has to replace the junction's points; adding to them would give 200.
    QCOMPARE(x.pre.points.size(), 100);
    QVERIFY(sameResult(x, once, false));
    x.normalize(1);
    QCOMPARE(x.pre.points.size(), 100);
    QVERIFY(sameResult(x, once, false));
}

// A spectrum object reused for other points (a reference row loading another file) normalises
// them exactly as a new object would: the junction left by the previous points is not read.
void TestXafsSpectrum::staleJunctionIsNotRead()
{
    XafsSpectrum x(crossingSpectrum(), "first file", 1, 0, SuggestElm());
    QVERIFY(x.pre.junctionActive);

    // The whole spectrum lies 5 lower than the first, so a value read from the old junction would
    // be wrong by far more than the tolerances.
    const Spectrum second = crossingSpectrum(-5);
    // Only the points and their range are renewed here. The lines of the first file stay in the
    // object, as they do when a row is reused.
    x.points.clear();
    x.resetRange();
    for (const QPointF &p : second.points)
        x.append(p.x(), p.y());
    x.renormalize(1);

    const XafsSpectrum fresh(second, "second file", 1, 0, SuggestElm());
    // The trends are 0.6 apart at the edge, so this also shows that the result was not rejected,
    // which would leave 0 and make the comparison below empty.
    QVERIFY(fresh.dMut > 0.5);
    QVERIFY(close(x.dMut, fresh.dMut, 1e-12));
    QCOMPARE(x.edge, fresh.edge);
    QVERIFY(sameResult(x, fresh, false));
}

void TestXafsSpectrum::refineEdgeShortSpectra()
{
    XafsSpectrum x;
    // With no points the answer is 0; with one or two it is the first effective energy, 100 − 1.5
    // = 98.5.
    QCOMPARE(x.refineEdge(), 0.0);
    x.shifted = true;
    x.shift = 1.5;
    x.append(100, 1);
    // Smoothing is repeated after each added point to keep the smoothed values in step with the
    // points.
    x.smooth(2);
    QCOMPARE(x.refineEdge(), 98.5);
    x.append(101, 5);
    x.smooth(2);
    QCOMPARE(x.refineEdge(), 98.5);

    // Three points rising through the midline of two flat lines at 0 and 10: the middle one.
    x.append(102, 9);
    x.smooth(0);
    x.pre.linear = 1;
    x.pre.c0 = 0;
    x.post.linear = 1;
    x.post.c0 = 10;
    // The values are 1, 5 and 9 and the midline is (0 + 10) / 2 = 5, met at 101 eV, or 101 − 1.5 =
    // 99.5 after the shift.
    QCOMPARE(x.refineEdge(), 99.5);
    x.post.c0 = 20; // midline 10 above the neighbours: no candidate, the first point
    QCOMPARE(x.refineEdge(), 98.5);
}

void TestXafsSpectrum::doubleNormalizedLookups()
{
    XafsSpectrum r;
    r.preBaseDoubleNormalized.append(100, 0);
    r.preBaseDoubleNormalized.append(110, 1);
    r.postBaseDoubleNormalized.append(100, 2);
    r.postBaseDoubleNormalized.append(110, 4);
    // Halfway between two points the lookup interpolates: 0.5 between 0 and 1, and 3 between 2 and
    // 4.
    QCOMPARE(r.doubleNormalizedPreBase(105), 0.5);
    QCOMPARE(r.doubleNormalizedPostBase(105), 3.0);
    r.shifted = true;
    r.shift = 2;
    // The shift is added to the energy asked for: 103 + 2 = 105, the same place in the curve as
    // before.
    QCOMPARE(r.doubleNormalizedPreBase(103), 0.5);
    QCOMPARE(r.doubleNormalizedPostBase(103), 3.0);
    // Has to come before the call. The test also fails if the message does not appear, so this
    // checks the warning as well as the NaN result.
    QTest::ignoreMessage(QtDebugMsg, "nan EeV in XafsSpectrum::doubleNormalizedPreBase");
    QVERIFY(std::isnan(r.doubleNormalizedPreBase(std::nan(""))));
}

void TestXafsSpectrum::queuedCopy()
{
    SuggestElm c;
    c.use = true;
    c.E0 = 8980;
    c.Z = 26;
    c.thJumpSigma = 0.5;
    XafsSpectrum x(crossingSpectrum(), "sent", 1, 1.25, c);
    // Ensures that the junction has points, since one of them is changed below.
    QVERIFY(x.pre.junctionActive);

    QThread thread;
    Receiver receiver;
    receiver.moveToThread(&thread);
    thread.start();
    // Returns as soon as the call is posted, with the arguments already copied into the event.
    QVERIFY(QMetaObject::invokeMethod(&receiver, "take", Qt::QueuedConnection, Q_ARG(XafsSpectrum, x),
                                      Q_ARG(SuggestElm, c)));
    // The sender's copy changes afterwards; the receiver's must not.
    x.points[0].setY(100);
    x.pre.points[0].setY(100);
    x.normalized.points[0].setY(100);
    QTRY_VERIFY(receiver.received.load());
    // The thread has to be finished before its QThread object goes out of scope, since destroying
    // a running one ends the program.
    thread.quit();
    thread.wait();

    const XafsSpectrum &r = receiver.spectrum;
    // Built anew, because x was changed after sending. Both objects were normalised exactly once,
    // so the cubic coefficients can be compared too.
    const XafsSpectrum original(crossingSpectrum(), "sent", 1, 1.25, c);
    QVERIFY(sameResult(r, original));
    QCOMPARE(r.pre.points.size(), 100);
    QCOMPARE(r.name, QStringLiteral("sent"));
    QCOMPARE(r.eCorr, 1.25);
    QCOMPARE(r.edge, original.edge);
    QCOMPARE(r.dMut, original.dMut);
    QCOMPARE(r.cond.Z, 26);
    QCOMPARE(receiver.cond.thJumpSigma, 0.5);
    QVERIFY(receiver.cond.use);
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included because the
// Q_OBJECT classes are defined in this source file.
QTEST_GUILESS_MAIN(TestXafsSpectrum)
#include "tst_xafsspectrum.moc"
