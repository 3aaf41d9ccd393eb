// The Fourier diagnostic: one "Res" line per component, in order, with the sums of the first
// image's bin sums g and the transform magnitudes h worked out here by a direct DFT.

#include "CalibTestKit.h"
#include "support/BodyForm.h"

#include "app/Globals.h"
#include "mainwindow/Body.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <complex>
#include <functional>

using namespace BodyTestKit;
using namespace CalibTestKit;

using Pixel = std::function<int(int x, int y, int k)>;
// Declared as a metatype so that a std::function can be a test data column and QFETCH can read it
// back.
Q_DECLARE_METATYPE(Pixel)

class TestFourier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lines_data();
    void lines();
    void noImageNoLines();
};

void TestFourier::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
}

void TestFourier::lines_data()
{
    QTest::addColumn<int>("images");
    QTest::addColumn<int>("bx"); // bins of (2 bx + 1) x 1 pixels over a 6 x 2 image
    QTest::addColumn<Pixel>("pixel");
    QTest::newRow("four images, pixel bins")
        << 4 << 0 << Pixel([](int x, int y, int k) { return 10 + 3 * x + 5 * y + 7 * k + (x * k) % 4; });
    // Bins 3 wide fill the 6-pixel width exactly: centres x = 1 and x = 4 cover 0 to 2 and 3 to 5
    // in each row.
    QTest::newRow("three images, 3 x 1 bins")
        << 3 << 1 << Pixel([](int x, int y, int k) { return 100 + x * x + 9 * y * k + 20 * k; });
    QTest::newRow("one image") << 1 << 0 << Pixel([](int x, int y, int) { return 1 + x + 2 * y; });
    // Equal bin sums in both images: component 1 is 0 everywhere, its correlation 0 / 0.
    QTest::newRow("two equal images") << 2 << 0 << Pixel([](int x, int y, int) { return 50 + x + y; });
}

void TestFourier::lines()
{
    QFETCH(int, images);
    QFETCH(int, bx);
    QFETCH(Pixel, pixel);
    const int w = 6, h = 2;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList files;
    for (int k = 0; k < images; ++k) {
        // The energies rise with k, so file order and energy order agree and image 0 stays the
        // first.
        files << energyFileName(dir.path(), QStringLiteral("f"), 9000 + k);
        QVERIFY(writeImage(files.last(), w, h, [&pixel, k](int x, int y) { return pixel(x, y, k); }));
    }
    Body body(nullptr);
    // Watching starts before the load is asked for, so its end cannot be missed.
    LoadWatch watch(body.parts().stacks.loader(ImageStacks::Stack::I1));
    body.readI1Files(files, true);
    QVERIFY(watch.waitFor(1));
    QCOMPARE(body.parts().stacks.images(ImageStacks::Stack::I1).size(), images);
    formWidget<QLineEdit>(body, "HWidth")->setText(QString::number(bx));
    formWidget<QLineEdit>(body, "VWidth")->setText(QStringLiteral("0"));
    // The whole image is selected because the sums below run over every bin in it.
    formWidget<ImgDispA>(body, "dispA")->setSelectedArea(0, 0, w, h);

    // The sums, by a direct DFT of each bin's sums over the images.
    double Sgg = 0;
    // Sgg needs one value because g is the same for every component; the other two sums differ per
    // component.
    QVector<double> Sgh(images, 0.0), Shh(images, 0.0);
    for (int cy = 0; cy < h; ++cy) {
        for (int cx = bx; cx < w; cx += 2 * bx + 1) {
            QVector<double> sums(images, 0.0);
            for (int k = 0; k < images; ++k)
                for (int x = cx - bx; x <= cx + bx; ++x)
                    if (x >= 0 && x < w)
                        sums[k] += pixel(x, cy, k);
            const double g = sums[0];
            Sgg += g * g;
            for (int i = 0; i < images; ++i) {
                std::complex<double> c = 0;
                for (int k = 0; k < images; ++k)
                    c += sums[k] * std::polar(1.0, -2 * M_PI * i * k / images);
                // Only the magnitude counts. In the four-image row, the pixel at (0, 0) gives 10,
                // 17, 24, 31; component 2 is 10 - 17 + 24 - 31 = -14, so m = 14, adding 10 * 14 to
                // Sgh[2] and 196 to Shh[2].
                const double m = std::abs(c);
                Sgh[i] += g * m;
                Shh[i] += m * m;
            }
        }
    }

    DebugCapture capture;
    formWidget<QPushButton>(body, "ExecFourierA")->click();
    QVERIFY(waitForPass(body));
    const QStringList lines = capture.startingWith(QStringLiteral("Res "));
    QCOMPARE(lines.size(), images);
    for (int i = 0; i < images; ++i) {
        // The fields are "Res", the component, Sgg, Shh, Sgh and the correlation; Shh comes before
        // Sgh.
        const QStringList f = lines.at(i).split(QLatin1Char(' '));
        QCOMPARE(f.size(), 6);
        QCOMPARE(f.at(1).toInt(), i);
        QVERIFY2(nearlyEqual(f.at(2).toDouble(), Sgg, 1e-5), qPrintable(lines.at(i)));
        // A component that is 0 to rounding in every bin prints 0 or a rounding residue.
        const bool zero = Shh[i] < 1e-12 * Sgg;
        // The limit scales with Sgg, since the size of a rounding residue follows the pixel
        // values. A relative comparison with such a residue would mean nothing.
        if (zero) {
            QVERIFY2(f.at(3).toDouble() < 1e-12 * Sgg, qPrintable(lines.at(i)));
            QVERIFY2(f.at(5) == QStringLiteral("nan") || std::abs(f.at(5).toDouble()) <= 1, qPrintable(lines.at(i)));
            continue;
        }
        QVERIFY2(nearlyEqual(f.at(3).toDouble(), Shh[i], 1e-5), qPrintable(lines.at(i)));
        QVERIFY2(nearlyEqual(f.at(4).toDouble(), Sgh[i], 1e-5), qPrintable(lines.at(i)));
        // The correlation is taken without subtracting means, so it is 1 when h is proportional to
        // g over the bins.
        QVERIFY2(nearlyEqual(f.at(5).toDouble(), Sgh[i] / std::sqrt(Sgg * Shh[i]), 1e-5), qPrintable(lines.at(i)));
    }
    // With one image the only component is the bin sum itself, so h equals g and the printed text
    // must be exactly 1.
    if (images == 1)
        QCOMPARE(lines.at(0).split(QLatin1Char(' ')).last(), QStringLiteral("1"));
    // The loop above also accepts a residue's quotient here; this row insists on nan.
    if (images == 2)
        QCOMPARE(lines.at(1).split(QLatin1Char(' ')).last(), QStringLiteral("nan"));
}

void TestFourier::noImageNoLines()
{
    Body body(nullptr);
    DebugCapture capture;
    // Called with no image loaded: the wait must still succeed, and neither result lines nor the
    // "2da FA 1:" line may appear.
    body.execFourierA();
    QVERIFY(waitForPass(body));
    QVERIFY(capture.startingWith(QStringLiteral("Res ")).isEmpty());
    QVERIFY(capture.startingWith(QStringLiteral("2da FA 1:")).isEmpty());
}

QTEST_MAIN(TestFourier)
#include "tst_fourier.moc"
