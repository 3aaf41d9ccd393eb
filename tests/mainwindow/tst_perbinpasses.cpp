// The element-free per-bin passes of the main window against a plain one-bin-at-a-time walk of
// the same region, written out here from the main window's bin spectra: the residual-absorption
// maps, the calibration map with its statistics, the three spectra files, the sum-up map and
// the Fourier lines, each with its debug lines in order. Every pass is run on one pool thread
// and on several, with and without a per-pixel energy-shift map, with bins of one pixel and of
// 5 x 3 pixels; maps, files and log lines must be the same bytes every time.

#include "BodyTestKit.h"
#include "support/BodyForm.h"
#include "support/MapPixels.h"
#include "CalibTestKit.h"

#include "app/Globals.h"
#include "app/Log.h"
#include "mainwindow/Body.h"
#include "panels/Analyzer.h"
#include "panels/CalibCtrl.h"
#include "panels/SumUpCtrl.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace BodyTestKit;
using CalibTestKit::DebugCapture;

namespace {
constexpr int W = 19;
constexpr int H = 13;
constexpr int firstEV = 8980;
constexpr int stepEV = 2;
// Energies run from 8980 to 8980 + 2 * 25 = 9030, which takes in the edge of every pixel, 9000 to
// 9012.6.
constexpr int images = 26;

// An edge that moves across the image, with a little texture so that no two bins agree.
int pixel(int x, int y, int e)
{
    const double E0 = 9000 + 0.5 * x + 0.3 * y;
    // The tanh step takes mu from 0.2 to 1.0, and the last term adds 0 to 0.008. The stored counts
    // therefore stay between about 7300 and 16400, well away from zero for a logarithm.
    const double mu = 0.2 + 0.4 * (1 + std::tanh((e - E0) / 2.0)) + 0.002 * ((x * 7 + y * 13 + e) % 5);
    return int(std::lround(20000 * std::exp(-mu)));
}

// The map's values as bytes (empty without values).
QByteArray mapBytes(const Analyzed2DRes &m)
{
    // The map's raw doubles are compared, so two results match only bit for bit; even 0.0 and -0.0
    // would count as different.
    if (!m.data)
        return {};
    const QVector<double> pixels = mapPixels(m);
    return QByteArray(reinterpret_cast<const char *>(pixels.constData()), int(sizeof(double) * pixels.size()));
}

// The debug lines, their time stamps left out.
QStringList untimed(const QStringList &lines)
{
    // Matches a quoted stamp of six digits, a blank and a time with milliseconds. The rest of the
    // line stays, so the text around the stamp is still compared.
    static const QRegularExpression stamp(QStringLiteral("\"\\d{6} \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\""));
    QStringList out;
    for (QString l : lines)
        out << l.replace(stamp, QStringLiteral("<time>"));
    return out;
}

// What a pass gave: its maps, files or fields as bytes, and its debug lines.
struct Outcome
{
    // Compared by index, so runPass() and referencePass() have to append in the same order.
    QList<QByteArray> results;
    QStringList log;
};
} // namespace

class TestPerBinPasses : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sameAsOneBinAtATime_data();
    void sameAsOneBinAtATime();

private:
    // Has to run before referencePass() and before each runPass(), since both read their region,
    // bin size, energies and shift map from the window.
    void setUp(int bx, int by, bool shifted);
    void waitForPass();
    Outcome runPass(const QString &pass);
    Outcome referencePass(const QString &pass);

    QTemporaryDir dir;
    QStringList files;
    QScopedPointer<Body> body;
};

void TestPerBinPasses::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
    for (int k = 0; k < images; ++k) {
        const int e = firstEV + stepEV * k;
        const QString name = energyFileName(dir.path(), QStringLiteral("pb"), e);
        QVERIFY(writeImage(name, W, H, [e](int x, int y) { return pixel(x, y, e); }));
        files << name;
    }
    // The sum-up case looks for sumUpImg.png by a relative name, so the current directory has to
    // be the temporary one.
    QDir::setCurrent(dir.path());
    // One main window for every case: each sets up everything a pass reads.
    body.reset(new Body(nullptr));
    // Only an I1 stack is loaded here, so the spectra must not ask for an I0.
    formWidget<QCheckBox>(*body, "UseI0")->setChecked(false);
    LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I1));
    body->readI1Files(files, true);
    QVERIFY(watch.waitFor(1));
    // The reference walk indexes the stack up to this count, so a partly loaded stack has to stop
    // the test here.
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).size(), images);
}

void TestPerBinPasses::cleanupTestCase()
{
    // The window goes here, while the directory with its images still exists; dir removes that
    // only in its own destructor.
    body.reset();
}

void TestPerBinPasses::setUp(int bx, int by, bool shifted)
{
    // These are half widths: 2 and 1 give bins of 2 * 2 + 1 = 5 by 2 * 1 + 1 = 3 pixels, 0 and 0 a
    // single pixel.
    formWidget<QLineEdit>(*body, "HWidth")->setText(QString::number(bx));
    formWidget<QLineEdit>(*body, "VWidth")->setText(QString::number(by));
    // A region off the image's edges whose last bins reach past it.
    formWidget<ImgDispA>(*body, "dispA")->setSelectedArea(1, 2, 18, 12);
    // 9004 lies inside the span of edge positions, so some bins are below their edge at this
    // energy and others above it.
    body->parts().analyzer->setRaEnergy(9004);
    body->parts().analyzer->setRaFactor(0.7);
    // The first two ranges share image 2, and the third runs past the last image, 25, so both
    // overlap and clamping are exercised.
    body->parts().analyzer->SumUpC->ranges = {SumUpRange {0, 3, 0}, SumUpRange {2, 7, 0}, SumUpRange {20, 40, 0}};
    // Without this, a shift map left by an earlier case or by a calibration run would reach the
    // unshifted cases.
    body->parts().stacks.shiftMap().clear();
    if (shifted) {
        AnalyzeCond whole;
        whole.init(W, H, 0, 0, QRectF(0, 0, W, H), -1, -1);
        // The map covers the whole image and not just the selected region. Its values run from
        // -1.1 to 0.37 * 6 - 1.1 = 1.12; pixel (1, 2) gives 13 % 7 = 6 and so 1.12.
        body->parts().stacks.shiftMap().resetToRegion(whole);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                body->parts().stacks.shiftMap().setData(x, y, 0, 0, 0.37 * ((x * 3 + y * 5) % 7) - 1.1);
    }
}

void TestPerBinPasses::waitForPass()
{
    // Waiting runs the event loop, which lets queued calls of the pass arrive. On a timeout
    // QVERIFY leaves only this helper: the failure is recorded and the caller carries on.
    QVERIFY(QTest::qWaitFor([this] { return !body->parts().runEngine.isActive(); }, 60000));
    // Delivers what was still queued when the engine became idle, before the caller reads maps and
    // log lines.
    QCoreApplication::processEvents();
}

Outcome TestPerBinPasses::runPass(const QString &pass)
{
    Outcome out;
    const QString file = dir.filePath(QStringLiteral("each.dat"));
    // A file left by the run before would otherwise pass for the output of a run that wrote
    // nothing.
    QFile::remove(file);
    {
        // Lives only for the pass, and its lines are taken before the block closes.
        DebugCapture capture;
        if (pass == QLatin1String("ra")) {
            body->startRA2DAnalysis();
            waitForPass();
            for (const Analyzed2DRes *m : {&body->parts().analyzer->dmutMap, &body->parts().analyzer->restMap,
                                           &body->parts().analyzer->ratioMap})
                out.results << mapBytes(*m);
        } else if (pass.startsWith(QLatin1String("calib"))) {
            body->parts().calibCtrl->CalibTypeInnerP->setChecked(pass == QLatin1String("calibInner"));
            // The click reaches the window queued; the window resets the count and queues the
            // pass. The count is 0 from the start of a pass to its end.
            QSignalSpy queued(body.data(), &Body::doCalibNextPoint);
            // The signal has to be awaited before the count: binCount() may still hold the value
            // of the run before, and the second wait would then end at once, ahead of the new
            // pass.
            body->parts().calibCtrl->ExecCalib->click();
            (void)QTest::qWaitFor([&queued] { return queued.count() > 0; }, 60000);
            (void)QTest::qWaitFor([this] { return body->parts().calibration.binCount() > 0; }, 60000);
            waitForPass();
            // Calibration puts its result into the shift map itself, so that is the map to
            // compare, followed by the four statistics as the panel shows them.
            out.results << mapBytes(body->parts().stacks.shiftMap());
            for (const QLineEdit *e : {body->parts().calibCtrl->DEMin, body->parts().calibCtrl->DEMax,
                                       body->parts().calibCtrl->DEAvr, body->parts().calibCtrl->DESigma})
                out.results << e->text().toUtf8();
            out.results << QByteArray::number(body->parts().calibration.binCount());
        } else if (pass.startsWith(QLatin1String("export"))) {
            // The pass name matches one of the three, so just one of these calls passes true.
            formWidget<QRadioButton>(*body, "SaveAsNormalizedXAFS")->setChecked(pass == QLatin1String("exportNorm"));
            formWidget<QRadioButton>(*body, "SaveAsRawXAFS")->setChecked(pass == QLatin1String("exportRawXafs"));
            formWidget<QRadioButton>(*body, "SaveAsRaw")->setChecked(pass == QLatin1String("exportRaw"));
            body->saveEachSpectrum(file);
            waitForPass();
            out.results << fileContents(file);
        } else if (pass == QLatin1String("sumup")) {
            // Removed first so that the existence check below speaks for this run; it yields "1",
            // which the reference appends as a constant.
            QFile::remove(QStringLiteral("sumUpImg.png"));
            body->doSumUp();
            waitForPass();
            out.results << mapBytes(body->parts().analyzer->sumUpMap);
            out.results << QByteArray::number(QFileInfo::exists(QStringLiteral("sumUpImg.png")));
        } else if (pass == QLatin1String("fourier")) {
            // This pass leaves no map or file to collect; its result is the "Res" lines in the
            // log.
            body->execFourierA();
            waitForPass();
        }
        out.log = untimed(capture.lines());
    }
    return out;
}

// The passes as a plain walk over the region, one bin after the other, through the main
// window's own bin spectra and the same debug statements.
Outcome TestPerBinPasses::referencePass(const QString &pass)
{
    Outcome out;
    Body &b = *body;
    AnalyzeCond ac;
    // The empty outcome has an empty log, which the caller's check turns into a failure.
    if (!b.fillAnalyzeCond(ac))
        return out;
    const SuggestElm cond = b.readSuggestElm();
    const int linear = b.parts().calibCtrl->TargetBGVictreen->isChecked() ? 0 : 1;
    // The window is read before the capture starts, so the expected log begins with the walk
    // itself.
    DebugCapture capture;
    if (pass == QLatin1String("ra")) {
        const double E = b.parts().analyzer->RAAtEV->text().toDouble();
        const double f = b.parts().analyzer->RAFactor->text().toDouble();
        Analyzed2DRes dmut(QStringLiteral("d")), rest(QStringLiteral("r")), ratio(QStringLiteral("q"));
        for (Analyzed2DRes *m : {&dmut, &rest, &ratio})
            m->resetToRegion(ac);
        // The condition already stands on the first bin, hence do-while: next() moves to the
        // following bin and returns false after the last one.
        do {
            if (ac.newRow)
                qDebug() << ac.cy;
            // The whole bin takes the energy shift found at its centre pixel.
            const XafsSpectrum s(b.binSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by), QStringLiteral("Body-RaA"), linear,
                                 b.parts().stacks.energyShiftAt(ac.cx, ac.cy), cond);
            // Both fitted lines are evaluated at E and their difference is the jump there. With
            // pre = 0.2, post = 1.0 and f = 0.7, dmut is 0.8 and rest is 0.2 - 0.56 = -0.36.
            const double pre = s.pre.lineValue(E), post = s.post.lineValue(E);
            dmut.setData(ac.cx, ac.cy, ac.bx, ac.by, post - pre);
            rest.setData(ac.cx, ac.cy, ac.bx, ac.by, pre - f * (post - pre));
        } while (ac.next());
        // The ratio needs the smallest rest of the finished map, so it cannot be worked out in the
        // walk above. All W * H pixels take part, including those no bin wrote.
        double m = 1e300;
        for (int i = 0; i < W * H; ++i)
            m = std::min(m, mapPixel(rest, i));
        for (int iy = 0; iy < H; ++iy)
            for (int ix = 0; ix < W; ++ix) {
                const double r = mapPixel(rest, iy * W + ix), d = mapPixel(dmut, iy * W + ix);
                // Subtracting m makes the smallest rest zero: with r - m = 0.2 and d = 0.8 the
                // ratio is 0.2 / 1.0 = 0.2. Half widths of 0 write one pixel at a time.
                ratio.setData(ix, iy, 0, 0, (r - m) / (d + (r - m)));
            }
        out.results << mapBytes(dmut) << mapBytes(rest) << mapBytes(ratio);
    } else if (pass.startsWith(QLatin1String("calib"))) {
        const bool inner = pass == QLatin1String("calibInner");
        logWithTime(QStringLiteral("Start Calibration"));
        Analyzed2DRes map(QStringLiteral("e"));
        map.resetToRegion(ac);
        double lo = 1e300, hi = -1e300, sum = 0;
        int n = 0;
        // Kept so that the second walk, for sigma, can start again from the first bin.
        const AnalyzeCond start = ac;
        do {
            if (ac.newRow)
                qDebug() << "progress" << double(ac.cy - ac.y0) / (ac.y1 - ac.y0) * 100;
            // The shift is given as 0, not read from the map as in the other passes: calibration
            // measures the shift anew, so an existing map must not change its result.
            const XafsSpectrum s(b.binSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by), QStringLiteral("Body-Calib"), linear, 0,
                                 cond);
            // Printed once per bin, after its spectrum is built, and spelled exactly as the window
            // prints it because the lines are compared. The value itself is found the same way for
            // both calibration types.
            if (inner)
                qDebug() << "CalibCtrl:: CTYPE_INNERP is not impremented.  Using CTYPE_DMIDX insted.";
            const double v = s.edge - b.parts().calibration.standard().edge;
            map.setData(ac.cx, ac.cy, ac.bx, ac.by, v);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            sum += v;
            ++n;
        } while (ac.next());
        const double avr = sum / n;
        double sigma = 0;
        ac = start;
        do {
            // A second walk is needed because the mean is known only after the first. The centre
            // pixel stands for its bin, so each bin counts once however many pixels it covers.
            const double t = mapPixel(map, ac.cy * W + ac.cx) - avr;
            sigma += t * t;
        } while (ac.next());
        // Divides by n, not n - 1.
        sigma = std::sqrt(sigma / n);
        // The trailing blanks are part of the compared line.
        logWithTime(QStringLiteral("End Calibration   "));
        out.results << mapBytes(map);
        // Six significant digits, to match the text in the panel's fields; the order is minimum,
        // maximum, mean, sigma.
        for (double v : {lo, hi, avr, sigma})
            out.results << QString::number(v, 'g', 6).toUtf8();
        out.results << QByteArray::number(n);
    } else if (pass.startsWith(QLatin1String("export"))) {
        // The text as a text stream in the C locale writes it.
        QString text;
        QTextStream t(&text);
        const char *format = pass == QLatin1String("exportNorm")      ? "# Sorbentine Save Normalized Xafs Spectra 1.0"
                             : pass == QLatin1String("exportRawXafs") ? "# Sorbentine Save Raw Xafs Spectra 1.0"
                                                                      : "# Sorbentine Save Raw Spectra 1.0";
        t << format << "\n";
        // The last figure is the number of steps: x0 = 1, x1 = 18, bx = 0 and dx = 1 give 16 / 1 +
        // 1 = 17.
        t << "# X-Range (x0, x1), steps : " << ac.x0 << " " << ac.x1 << " " << (ac.x1 - ac.x0 - ac.bx - 1) / ac.dx + 1
          << "\n";
        t << "# Y-Range (y0, y1), steps : " << ac.y0 << " " << ac.y1 << " " << (ac.y1 - ac.y0 - ac.by - 1) / ac.dy + 1
          << "\n";
        t << "# Full Width, Height      : " << ac.W << " " << ac.H << "\n";
        t << "# Bin Half Width, Height  : " << ac.bx << " " << ac.by << "\n";
        t << "# Step dX, dY             : " << ac.dx << " " << ac.dy << "\n";
        t << "# End of Header\n";
        do {
            if (ac.newRow)
                qDebug() << "Save Xafs Spectra : Progress" << double(ac.cy - ac.y0) / (ac.y1 - ac.y0) * 100;
            const double s = b.parts().stacks.energyShiftAt(ac.cx, ac.cy);
            t << ac.cx << " " << ac.cy;
            if (pass == QLatin1String("exportNorm")) {
                t << " " << s;
                const XafsSpectrum x(b.binSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by), QStringLiteral("Body-SaveEach"),
                                     linear, s, cond);
                const auto &n = x.postBaseDoubleNormalized.points;
                // Where the normalized curve has fewer points than the spectrum, 0 is written, so
                // every energy keeps its pair and the columns stay aligned.
                for (int i = 0; i < x.points.size(); ++i)
                    t << " " << x.points[i].x() << " " << (i < n.size() ? n[i].y() : 0.0);
            } else if (pass == QLatin1String("exportRawXafs")) {
                // The shift is only written beside the spectrum here; the energies that follow
                // come from a call that is not given it.
                t << " " << s;
                for (const QPointF &p : b.binSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by).points)
                    t << " " << p.x() << " " << p.y();
            } else {
                // Plain raw lines carry no shift column: the pairs follow the bin's position
                // directly.
                for (const QPointF &p : b.rawBinSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by).points)
                    t << " " << p.x() << " " << p.y();
            }
            t << "\n";
        } while (ac.next());
        t.flush();
        out.results << text.toUtf8();
    } else if (pass == QLatin1String("sumup")) {
        Analyzed2DRes map(QStringLiteral("s"));
        map.resetToRegion(ac);
        const QVector<SumUpRange> &ranges = b.parts().analyzer->SumUpC->ranges;
        do {
            // The extremes printed are those of the bins stored before this row, so a pass on
            // several threads has to report them as if the bins had been stored in order.
            if (ac.newRow)
                qDebug() << "Sum Up :" << ac.cy << map.dataMin << map.dataMax;
            double sum = 0;
            // Ranges are half open and added independently: 0 to 3 gives images 0, 1, 2 and 2 to 7
            // gives 2 to 6, so image 2 counts twice, while 20 to 40 stops at image 25.
            for (const SumUpRange &r : ranges)
                for (int j = std::max(r.first, 0); j < r.end && j < images; ++j)
                    sum += b.parts().stacks.images(ImageStacks::Stack::I1).at(j)->boxSum(ac.cx, ac.cy, ac.bx, ac.by);
            map.setData(ac.cx, ac.cy, ac.bx, ac.by, sum);
        } while (ac.next());
        out.results << mapBytes(map) << QByteArray::number(1);
    } else if (pass == QLatin1String("fourier")) {
        logWithTime(QStringLiteral("2da FA 1:"));
        FFTHelper fft;
        fft.setSize(images);
        std::vector<double> Sgh(images, 0.0), Shh(images, 0.0);
        double Sgg = 0;
        do {
            // g is the bin's sum in the first image; h below is the magnitude of the Fourier
            // transform of the same bin's raw spectrum, one value per frequency index.
            const double g
                = b.parts().stacks.images(ImageStacks::Stack::I1).first()->boxSum(ac.cx, ac.cy, ac.bx, ac.by);
            fft.forwardFromSpectrum(b.rawBinSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by));
            const double *h = fft.magnitude();
            // The sums run in bin order. Floating-point addition depends on order, so a pass that
            // adds its bins differently could print other digits.
            Sgg += g * g;
            for (int i = 0; i < images; ++i) {
                Sgh[size_t(i)] += g * h[i];
                Shh[size_t(i)] += h[i] * h[i];
            }
        } while (ac.next());
        // The last figure is a correlation without subtracting means, 1 when h is proportional to
        // g: g = 1, 2 and h = 2, 4 give 10 / sqrt(5 * 20) = 1.
        for (int i = 0; i < images; ++i)
            qDebug() << "Res" << i << Sgg << Shh[size_t(i)] << Sgh[size_t(i)]
                     << Sgh[size_t(i)] / std::sqrt(std::fabs(Sgg * Shh[size_t(i)]));
    }
    out.log = untimed(capture.lines());
    return out;
}

void TestPerBinPasses::sameAsOneBinAtATime_data()
{
    QTest::addColumn<QString>("pass");
    QTest::addColumn<int>("bx");
    QTest::addColumn<int>("by");
    QTest::addColumn<bool>("shifted");
    // Eight passes, two bin sizes and two shift settings make 32 rows.
    for (const char *pass :
         {"ra", "calib", "calibInner", "exportNorm", "exportRawXafs", "exportRaw", "sumup", "fourier"})
        for (int bin : {0, 1})
            for (bool shifted : {false, true})
                QTest::addRow("%s, bin %s%s", pass, bin ? "2x1" : "0", shifted ? ", shift map" : "")
                    << QString::fromLatin1(pass) << 2 * bin << bin << shifted;
}

void TestPerBinPasses::sameAsOneBinAtATime()
{
    QFETCH(QString, pass);
    QFETCH(int, bx);
    QFETCH(int, by);
    QFETCH(bool, shifted);
    setUp(bx, by, shifted);
    const Outcome expected = referencePass(pass);
    // Guards against an empty reference, against which a pass that did nothing could compare
    // equal.
    QVERIFY(!expected.log.isEmpty());
    // One thread comes first, then several on the same engine, with counts going up and down
    // between runs.
    for (int threads : {1, 4, 3, 8}) {
        body->parts().runEngine.setThreadCount(threads);
        // The calibration pass writes the map the other passes read: each run starts afresh.
        setUp(bx, by, shifted);
        const Outcome got = runPass(pass);
        QCOMPARE(got.log, expected.log);
        // Checked before the loop, which indexes both lists with the same i.
        QCOMPARE(got.results.size(), expected.results.size());
        for (int i = 0; i < got.results.size(); ++i)
            QVERIFY2(got.results.at(i) == expected.results.at(i),
                     qPrintable(QStringLiteral("result %1, %2 threads").arg(i).arg(threads)));
    }
}

QTEST_MAIN(TestPerBinPasses)
#include "tst_perbinpasses.moc"
