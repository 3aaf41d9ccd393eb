// SorbentineC's suggested edge energy on its way from the form to every spectrum: the rule
// that forms it, the spectra the main window builds with it (name, search window, energy
// correction), the number the analysis panel keeps and refits with, and the fitted curve that
// the worker normalises with it. The stack is StepStackKit's: its edge is refined to 8998 eV
// whenever the search sees the step, and a suggestion of 8979 eV (window 8969 to 8989 eV)
// ends with the suggestion itself as the edge.

#include "C/StepStackKit.h"
#include "support/BodyForm.h"
#include "support/MapPixels.h"

#include "analysis/AnalyzeProc.h"
#include "app/Globals.h"
#include "mainwindow/Body.h"
#include "panels/Analyzer.h"
#include "panels/CalibCtrl.h"
#include "panels/LCFReference.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace BodyTestKit;
using namespace StepStackKit;

namespace {

// What one analyzeSpectrum0 emission of the panel carried.
// The numbers of one line of a spectra export.
QVector<double> numbers(const QString &line)
{
    QVector<double> v;
    for (const QString &t : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        v << t.toDouble();
    return v;
}

QStringList fileLines(const QString &file)
{
    QStringList out;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!f.atEnd())
            out << QString::fromUtf8(f.readLine()).trimmed();
    }
    return out;
}

} // namespace

class TestSuggestionC : public QObject, private StepStackBody
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void suggestionRule_data();
    void suggestionRule();
    void spectrumAtCursor_data();
    void spectrumAtCursor();
    void runBlockSpectrum_data();
    void runBlockSpectrum();
    void calibrationPass_data();
    void calibrationPass();
    void residualAbsorption_data();
    void residualAbsorption();
    void normalizedExport_data();
    void normalizedExport();
    void analyzerKeepsTheNumber();
    void fittedCurve_data();
    void fittedCurve();
    void metaTypes();
};

void TestSuggestionC::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    QVERIFY(setUp(this));
}

void TestSuggestionC::init()
{
    reset();
}

void TestSuggestionC::suggestionRule_data()
{
    QTest::addColumn<bool>("box");
    QTest::addColumn<QString>("eev");
    QTest::addColumn<double>("expected");
    QTest::newRow("box on, 8979") << true << "8979" << 8979.0;
    QTest::newRow("box on, fraction") << true << "8979.25" << 8979.25;
    QTest::newRow("box on, empty") << true << "" << 0.0;
    QTest::newRow("box on, letters") << true << "Cu K" << 0.0;
    QTest::newRow("box on, negative") << true << "-5" << -5.0;
    QTest::newRow("box off, 8979") << false << "8979" << -1.0;
    QTest::newRow("box off, empty") << false << "" << -1.0;
}

void TestSuggestionC::suggestionRule()
{
    QFETCH(bool, box);
    QFETCH(QString, eev);
    QFETCH(double, expected);
    setForm(box, eev);
    QCOMPARE(body->readSuggestElm(), expected);
}

// The spectrum at the cursor takes DPreE and DPostS as its window while a suggestion is in use,
// and its eCorr from the map; the panel is handed the field's number whatever the box says.
void TestSuggestionC::spectrumAtCursor_data()
{
    QTest::addColumn<bool>("box");
    QTest::addColumn<QString>("eev");
    QTest::addColumn<double>("suggested");
    QTest::addColumn<double>("preEnd");
    QTest::addColumn<double>("postStart");
    QTest::addColumn<double>("handed");
    QTest::addColumn<double>("edge");
    QTest::newRow("box on, 9000: window from the form")
        << true << "9000" << 9000.0 << -20.0 << 30.0 << 9000.0 << refinedEdge;
    // The window 8959 .. 9009 eV holds the step; the refined edge lies inside.
    QTest::newRow("box on, 8979: edge inside the form's window")
        << true << "8979" << 8979.0 << -20.0 << 30.0 << 8979.0 << refinedEdge;
    QTest::newRow("box on, empty") << true << "" << 0.0 << -10.0 << 10.0 << 0.0 << refinedEdge;
    QTest::newRow("box on, letters") << true << "abc" << 0.0 << -10.0 << 10.0 << 0.0 << refinedEdge;
    QTest::newRow("box on, negative") << true << "-3" << -3.0 << -10.0 << 10.0 << -3.0 << refinedEdge;
    QTest::newRow("box off, 8979") << false << "8979" << -1.0 << -10.0 << 10.0 << 8979.0 << refinedEdge;
}

void TestSuggestionC::spectrumAtCursor()
{
    QFETCH(bool, box);
    QFETCH(QString, eev);
    QFETCH(double, suggested);
    QFETCH(double, preEnd);
    QFETCH(double, postStart);
    QFETCH(double, handed);
    QFETCH(double, edge);
    setForm(box, eev, QStringLiteral("-20"), QStringLiteral("30"));
    setShiftMap(1.5);
    body->showXafsSpectrum(1.0, 1.0);

    const XafsSpectrum &s = body->parts().analyzer->spectrum;
    QCOMPARE(s.name, QStringLiteral("body-show"));
    QCOMPARE(s.points.size(), lastEV - firstEV + 1);
    QCOMPARE(s.suggestedEeV, suggested);
    QCOMPARE(s.useSuggestion, suggested > 0);
    QCOMPARE(s.preEnd, preEnd);
    QCOMPARE(s.postStart, postStart);
    QCOMPARE(s.eCorr, 1.5);
    QCOMPARE(s.victoreen, true);
    QCOMPARE(s.edge, edge);
    QVERIFY(nearlyEqual(s.dMut, jump, 1e-6));
    QCOMPARE(body->parts().analyzer->suggestedEeV, handed);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).suggestedEeV, handed);
    QCOMPARE(requests.at(0).s.name, QStringLiteral("body-show"));
    QCOMPARE(formWidget<QLabel>(*body, "EShiftOnTbl")->text(), QStringLiteral(" 1.50"));
}

// A block of a 2D run keeps −10 and +10 eV whatever DPreE and DPostS hold.
void TestSuggestionC::runBlockSpectrum_data()
{
    QTest::addColumn<bool>("box");
    QTest::addColumn<QString>("eev");
    QTest::addColumn<double>("suggested");
    QTest::addColumn<double>("edge");
    QTest::addColumn<double>("dMut");
    QTest::newRow("box on, 9000") << true << "9000" << 9000.0 << refinedEdge << jump;
    // Nothing rises inside 8969 .. 8989 eV: the suggestion becomes the edge, the jump 0.
    QTest::newRow("box on, 8979") << true << "8979" << 8979.0 << 8979.0 << 0.0;
    QTest::newRow("box on, empty") << true << "" << 0.0 << refinedEdge << jump;
    QTest::newRow("box off, 8979") << false << "8979" << -1.0 << refinedEdge << jump;
}

void TestSuggestionC::runBlockSpectrum()
{
    QFETCH(bool, box);
    QFETCH(QString, eev);
    QFETCH(double, suggested);
    QFETCH(double, edge);
    QFETCH(double, dMut);
    setForm(box, eev, QStringLiteral("-40"), QStringLiteral("-8"));
    setShiftMap(-0.75);
    AnalyzeCond ac;
    ac.init(stackW, stackH, 0, 0, QRectF(0, 0, stackW, stackH), -1, -1);
    ac.cx = 2, ac.cy = 1;
    body->analyzeAPoint(ac);

    QCOMPARE(requests.size(), 1);
    const XafsSpectrum &s = requests.at(0).s;
    QCOMPARE(s.name, QStringLiteral("Body-AaP"));
    QCOMPARE(s.suggestedEeV, suggested);
    QCOMPARE(s.preEnd, -10.0);
    QCOMPARE(s.postStart, 10.0);
    QCOMPARE(s.eCorr, -0.75);
    QCOMPARE(s.victoreen, true);
    QCOMPARE(s.edge, edge);
    QVERIFY2(std::abs(s.dMut - dMut) < 1e-6, qPrintable(QString::number(s.dMut)));
    // The field's number, box or not.
    QCOMPARE(requests.at(0).suggestedEeV, eev.toDouble());
}

// The map holds every bin's edge less the standard's (0: none read).
void TestSuggestionC::calibrationPass_data()
{
    QTest::addColumn<bool>("box");
    QTest::addColumn<QString>("eev");
    QTest::addColumn<bool>("inner");
    QTest::addColumn<double>("edge");
    QTest::newRow("box off") << false << "8979" << false << refinedEdge;
    QTest::newRow("box on, 8979") << true << "8979" << false << 8979.0;
    QTest::newRow("box on, 8979, inner product") << true << "8979" << true << 8979.0;
    QTest::newRow("box on, 9000") << true << "9000" << false << refinedEdge;
    QTest::newRow("box on, letters") << true << "x" << false << refinedEdge;
}

void TestSuggestionC::calibrationPass()
{
    QFETCH(bool, box);
    QFETCH(QString, eev);
    QFETCH(bool, inner);
    QFETCH(double, edge);
    setForm(box, eev, QStringLiteral("-40"), QStringLiteral("-8"));
    body->parts().calibCtrl->CalibTypeInnerP->setChecked(inner);
    body->parts().calibCtrl->CalibTypeDMidX->setChecked(!inner);
    body->execCalibration();
    // The pass runs after a queued hop.
    QTRY_COMPARE(body->parts().calibration.binCount(), stackW * stackH);
    const Analyzed2DRes &map = body->parts().stacks.shiftMap();
    QVERIFY(map.data);
    for (int i = 0; i < stackW * stackH; ++i)
        QCOMPARE(mapPixel(map, i), edge);
    QCOMPARE(map.dataMin, edge);
    QCOMPARE(map.dataMax, edge);
    QCOMPARE(body->parts().calibCtrl->DEAvr->text(), QString::number(edge, 'g', 6));
    QCOMPARE(body->parts().calibCtrl->DESigma->text(), QStringLiteral("0"));
}

// Jump and residual at RAAtEV from each bin's lines: post − pre = Δ and pre − f·Δ.
void TestSuggestionC::residualAbsorption_data()
{
    QTest::addColumn<bool>("box");
    QTest::addColumn<QString>("eev");
    QTest::newRow("box off") << false << "8979";
    // DPostS −8 would start the post-edge fit below the step: the run does not read it.
    QTest::newRow("box on, 9000, form window ignored") << true << "9000";
}

void TestSuggestionC::residualAbsorption()
{
    QFETCH(bool, box);
    QFETCH(QString, eev);
    setForm(box, eev, QStringLiteral("-10"), QStringLiteral("-8"));
    body->parts().analyzer->setRaEnergy(9050);
    body->parts().analyzer->setRaFactor(0.5);
    body->startRA2DAnalysis();
    QVERIFY(BodyTestKit::waitForPass(*body));
    const Analyzed2DRes &dmut = body->parts().analyzer->dmutMap;
    const Analyzed2DRes &rest = body->parts().analyzer->restMap;
    QVERIFY(dmut.data && rest.data);
    for (int i = 0; i < stackW * stackH; ++i) {
        QVERIFY2(std::abs(mapPixel(dmut, i) - jump) < 1e-6, qPrintable(QString::number(mapPixel(dmut, i), 'g', 12)));
        QVERIFY2(std::abs(mapPixel(rest, i) - (lowMu - 0.5 * jump)) < 1e-6,
                 qPrintable(QString::number(mapPixel(rest, i), 'g', 12)));
    }
}

// (μ − post) / (post − pre) per point: −1 below the edge, +1 at the white line, 0 above; the
// map value follows the block centre.
void TestSuggestionC::normalizedExport_data()
{
    QTest::addColumn<bool>("box");
    QTest::addColumn<QString>("eev");
    QTest::newRow("box off") << false << "8979";
    QTest::newRow("box on, 9000, form window ignored") << true << "9000";
}

void TestSuggestionC::normalizedExport()
{
    QFETCH(bool, box);
    QFETCH(QString, eev);
    setForm(box, eev, QStringLiteral("-10"), QStringLiteral("-8"));
    setShiftMap(0.25);
    const QString file = dir.filePath(QStringLiteral("norm.dat"));
    body->saveEachNormalizedXafsSpectrum(file);
    QVERIFY(BodyTestKit::waitForPass(*body));
    // The same bytes whatever the number of pool threads.
    const QByteArray once = BodyTestKit::fileContents(file);
    for (int threads : {1, 3, 8})
        QVERIFY2(BodyTestKit::fileAtThreads(*body, threads, file, [&] { body->saveEachNormalizedXafsSpectrum(file); })
                     == once,
                 qPrintable(QStringLiteral("%1 threads").arg(threads)));
    const QStringList lines = fileLines(file);
    QCOMPARE(lines.size(), 7 + stackW * stackH);
    QCOMPARE(lines.at(0), QStringLiteral("# Sorbentine Save Normalized Xafs Spectra 1.0"));
    const int n = lastEV - firstEV + 1;
    for (const QString &line : lines.mid(7)) {
        const QVector<double> v = numbers(line);
        QCOMPARE(v.size(), 3 + 2 * n);
        QCOMPARE(v.at(2), 0.25);
        for (int k = 0; k < n; ++k) {
            const double E = firstEV + k;
            QCOMPARE(v.at(3 + 2 * k), E);
            const double expected = E < 9000 ? -1.0 : E == 9000 ? 1.0 : 0.0;
            QVERIFY2(std::abs(v.at(4 + 2 * k) - expected) < 1e-5,
                     qPrintable(QStringLiteral("%1 eV: %2").arg(E).arg(v.at(4 + 2 * k))));
        }
    }
}

// −1.0 from construction; each analyzeSpectrum keeps its number, and a reference row's new
// energy shift refits with it.
void TestSuggestionC::analyzerKeepsTheNumber()
{
    Analyzer a(nullptr);
    QCOMPARE(a.suggestedEeV, -1.0);
    QVector<double> sent;
    connect(
        &a, &Analyzer::analyzeSpectrum0, this,
        [&sent](const XafsSpectrum &, const LCFRefSnapshots &, quint64, bool, double, double, double e) { sent << e; });
    a.reAnalyzeSpectrum();
    QCOMPARE(sent, QVector<double> {-1.0});

    XafsSpectrum s(body->binSpectrumAt(0, 0, 0, 0), QStringLiteral("k"), false, 0, -1.0, -10, 10);
    a.analyzeSpectrum(s, 8979.0);
    QCOMPARE(a.suggestedEeV, 8979.0);
    a.analyzeAndShowSpectrum(s, 9001.5);
    QCOMPARE(a.suggestedEeV, 9001.5);
    QCOMPARE(a.spectrum.name, QStringLiteral("k"));
    emit a.refs.first()->newDeltaE();
    QCOMPARE(sent, (QVector<double> {-1.0, 8979.0, 9001.5, 9001.5}));

    // The number a 2D run's block handed over is the one kept afterwards.
    body->parts().analyzer->suggestedEeV = -1.0;
    setForm(false, QStringLiteral("8990"));
    AnalyzeCond ac;
    ac.init(stackW, stackH, 0, 0, QRectF(0, 0, stackW, stackH), -1, -1);
    body->analyzeAPoint(ac);
    QCOMPARE(body->parts().analyzer->suggestedEeV, 8990.0);
    requests.clear();
    body->parts().analyzer->reAnalyzeSpectrum();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).suggestedEeV, 8990.0);
}

// The worker's fitted curve: straight lines, no correction, the request's number with ±10 eV.
// A sample mixed half and half from two references gives a curve with the step at 9000 eV;
// the suggestion 8979 eV leaves no rise in its window, so the curve ends with that edge and a
// jump of 0.
void TestSuggestionC::fittedCurve_data()
{
    QTest::addColumn<bool>("mlcf");
    QTest::addColumn<double>("suggested");
    QTest::newRow("LCF, 8979") << false << 8979.0;
    QTest::newRow("MLCF, 8979") << true << 8979.0;
    QTest::newRow("LCF, none") << false << -1.0;
    QTest::newRow("MLCF, zero") << true << 0.0;
}

void TestSuggestionC::fittedCurve()
{
    QFETCH(bool, mlcf);
    QFETCH(double, suggested);
    // r1: the stack's pixel spectrum; r2: the same step without its white line.
    const Spectrum p = body->binSpectrumAt(0, 0, 0, 0);
    Spectrum q, mix;
    for (const QPointF &pt : p.points) {
        const double r2 = pt.x() < 9000 ? lowMu : lowMu + jump;
        q.append(pt.x(), r2);
        mix.append(pt.x(), (pt.y() + r2) / 2);
    }
    const XafsSpectrum r1(p, QStringLiteral("r1"), true, 0, -1.0, -10, 10);
    const XafsSpectrum r2(q, QStringLiteral("r2"), true, 0, -1.0, -10, 10);
    const XafsSpectrum sample(mix, QStringLiteral("mix"), true, 0, -1.0, -10, 10);
    const LCFRefSnapshots refs {LCFRefSnapshot::of(0, true, r1), LCFRefSnapshot::of(1, true, r2)};

    AnalyzeProc worker;
    QVector<XafsSpectrum> curves;
    connect(&worker, &AnalyzeProc::fittedCurve, this, [&curves](quint64, const XafsSpectrum &c) { curves << c; });
    worker.analyzeSpectrum0(sample, refs, 7, mlcf, 0, 30000, suggested);
    QCOMPARE(curves.size(), 1);
    const XafsSpectrum &c = curves.at(0);
    QCOMPARE(c.name, mlcf ? QStringLiteral("anal-MLCF") : QStringLiteral("anal-LCF"));
    QVERIFY(c.points.size() > 100);
    QCOMPARE(c.suggestedEeV, suggested);
    QCOMPARE(c.useSuggestion, suggested > 0);
    QCOMPARE(c.victoreen, false);
    QCOMPARE(c.eCorr, 0.0);
    QCOMPARE(c.preEnd, -10.0);
    QCOMPARE(c.postStart, 10.0);
    if (suggested > 0) {
        QCOMPARE(c.edge, suggested);
        QCOMPARE(c.dMut, 0.0);
    } else {
        QVERIFY2(c.edge >= 8996 && c.edge <= 9001, qPrintable(QString::number(c.edge)));
        QVERIFY(c.dMut > 0.5);
    }
}

// No SuggestElm type exists in this build; the reference vector is registered under the
// build's own spelling.
void TestSuggestionC::metaTypes()
{
    QCOMPARE(QMetaType::type("SuggestElm"), int(QMetaType::UnknownType));
    QVERIFY(QMetaType::type("QVector<LCFReferencd*>") != QMetaType::UnknownType);
    for (const char *name : {"XafsSpectrum", "QVector<ElemCtrl*>", "XafsSpectrum*", "CmdLine", "AElemsConds*"})
        QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
    QVERIFY(!body->findChild<QObject *>(QStringLiteral("UseSuggestElm")));
}

QTEST_MAIN(TestSuggestionC)
#include "tst_suggestionC.moc"
