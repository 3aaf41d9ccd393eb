/*
 * Checks the FFTW wrapper FFTHelper against transforms that can be worked out by hand. setSize
 * comes first and prepares buffers and plans; a forward call then fills forwardOut from a Spectrum
 * or a plain array, and magnitude() gives n absolute values. The other tests cover the way back,
 * zero padding, changes of size, the state without buffers, and planning from several threads at
 * once. Each test makes its own helpers, so no transform state passes between tests.
 */
#include "spectrum/FFTHelper.h"
#include "spectrum/Spectrum.h"
#include "support/CoreTestSupport.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>

class TestFFTHelper : public QObject
{
    Q_OBJECT

private:
    // The x values just count up from 8000; the expected transforms depend on the y values alone.
    static Spectrum curve(const QVector<double> &ys)
    {
        Spectrum s;
        for (int i = 0; i < ys.size(); i++)
            s.append(8000 + i, ys[i]);
        return s;
    }

    // Copies n values out of the raw pointer. Null becomes an empty vector, which allNear rejects
    // by its size when values are expected.
    static QVector<double> magnitudes(FFTHelper &fft)
    {
        const double *m = fft.magnitude();
        return m ? QVector<double>(m, m + fft.n) : QVector<double>();
    }

    static bool allNear(const QVector<double> &got, const QVector<double> &want)
    {
        if (got.size() != want.size())
            return false;
        for (int k = 0; k < got.size(); k++) {
            // The limit is relative for large values and absolute below 1: 3.2e-8 for an expected
            // 32 and 1e-9 for an expected 0, where a purely relative limit would allow no rounding
            // error.
            if (qAbs(got[k] - want[k]) > 1e-9 * qMax(1.0, qAbs(want[k])))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase() { initCoreTestGlobals(); }

    void nothingBeforeSetSize()
    {
        FFTHelper fft;
        QCOMPARE(fft.n, 0);
        QVERIFY(fft.magnitude() == nullptr);
        // With no size set, both forward calls must return without allocating anything or making a
        // plan.
        fft.forwardFromSpectrum(curve({1, 2, 3}));
        double v[3] = {1, 2, 3};
        fft.forwardFromArray(v);
        QVERIFY(fft.forwardIn == nullptr);
        QVERIFY(fft.forwardPlan == nullptr);
    }

    // Known transforms, worked out by hand.
    void knownMagnitudes_data()
    {
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<QVector<double>>("expected");
        // A constant puts its sum into bin 0 and nothing elsewhere: 8 * 2.5 = 20.
        QTest::newRow("constant 2.5, n 8") << QVector<double>(8, 2.5) << QVector<double>{20, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("constant -3, n 5") << QVector<double>(5, -3.0) << QVector<double>{15, 0, 0, 0, 0};
        QTest::newRow("1 2 3 4") << QVector<double>{1, 2, 3, 4}
                                 << QVector<double>{10, 2 * std::sqrt(2.0), 2, 2 * std::sqrt(2.0)};
        // Moving an impulse changes only the phases, so all six magnitudes stay 1.
        QTest::newRow("impulse at 3") << QVector<double>{0, 0, 0, 1, 0, 0} << QVector<double>(6, 1.0);
        QTest::newRow("single point") << QVector<double>{-4} << QVector<double>{4};
        // cos(2π·3j/16): half the amplitude times n in bins 3 and 13.
        QVector<double> tone(16);
        QVector<double> toneMag(16, 0.0);
        for (int j = 0; j < 16; j++)
            tone[j] = 1.5 * std::cos(2 * M_PI * 3 * j / 16);
        toneMag[3] = toneMag[13] = 1.5 * 16 / 2;
        QTest::newRow("pure tone") << tone << toneMag;
        // An offset 1 plus sin(2π·5j/32) amplitude 2: 32 in bin 0, 32 in bins 5 and 27.
        QVector<double> sine(32);
        QVector<double> sineMag(32, 0.0);
        for (int j = 0; j < 32; j++)
            sine[j] = 1 + 2 * std::sin(2 * M_PI * 5 * j / 32);
        sineMag[0] = 32;
        sineMag[5] = sineMag[27] = 32;
        QTest::newRow("sine with offset") << sine << sineMag;
    }

    void knownMagnitudes()
    {
        QFETCH(QVector<double>, values);
        QFETCH(QVector<double>, expected);
        FFTHelper fft;
        fft.setSize(values.size());
        fft.forwardFromSpectrum(curve(values));
        QVERIFY(allNear(magnitudes(fft), expected));
        // A second helper is used so that the array path cannot pass on output left by the
        // spectrum path.
        FFTHelper viaArray;
        viaArray.setSize(values.size());
        viaArray.forwardFromArray(values.constData());
        QVERIFY(allNear(magnitudes(viaArray), expected));
    }

    // The forward output itself, not only its magnitude: X1 of (1, 2, 3, 4) is -2 + 2i.
    void forwardIsUnnormalisedWithNegativeExponent()
    {
        FFTHelper fft;
        fft.setSize(4);
        fft.forwardFromSpectrum(curve({1, 2, 3, 4}));
        // X1 = 1 - 2i - 3 + 4i = -2 + 2i. The opposite sign in the exponent would give -2 - 2i,
        // which has the same magnitude, so only the imaginary part reveals the direction.
        QVERIFY(nearlyEqual(fft.forwardOut[1][0], -2));
        QVERIFY(nearlyEqual(fft.forwardOut[1][1], 2));
        QVERIFY(nearlyEqual(fft.forwardOut[2][0], -2));
        QVERIFY(qAbs(fft.forwardOut[2][1]) < 1e-12);
    }

    void backwardReturnsNTimesInput()
    {
        FFTHelper fft;
        fft.setSize(6);
        const QVector<double> v{0.5, -1, 2, 3.25, 0, 7};
        fft.forwardFromSpectrum(curve(v));
        // FFTW scales neither direction, so forward and back multiplies by n: 3.25 returns as 19.5
        // for n = 6. A caller who wants the input back must divide by n.
        fft.backwardFromComplex(fft.forwardOut);
        for (int i = 0; i < 6; i++) {
            QVERIFY(nearlyEqual(fft.backwardOut[i][0], 6 * v[i]));
            QVERIFY(qAbs(fft.backwardOut[i][1]) < 1e-12);
        }
    }

    void shortCurveIsZeroPadded()
    {
        FFTHelper fft;
        fft.setSize(4);
        fft.forwardFromSpectrum(curve({1, 1}));
        // (1, 1, 0, 0): |X| = 2, sqrt(2), 0, sqrt(2).
        QVERIFY(allNear(magnitudes(fft), {2, std::sqrt(2.0), 0, std::sqrt(2.0)}));
    }

    void sameSizeKeepsBuffersPlansAndOutput()
    {
        FFTHelper fft;
        fft.setSize(8);
        fft.forwardFromSpectrum(curve(QVector<double>(8, 1.0)));
        const fftw_complex *in = fft.forwardIn;
        const fftw_plan plan = fft.forwardPlan;
        // Asking for the current size again must change nothing. The pointers stay the same and
        // the earlier output can still be read, so callers may call setSize before each transform
        // at no cost.
        fft.setSize(8);
        QCOMPARE(fft.forwardIn, in);
        QCOMPARE(fft.forwardPlan, plan);
        QVERIFY(allNear(magnitudes(fft), {8, 0, 0, 0, 0, 0, 0, 0}));
    }

    // A size change replaces buffers and plans; the new ones work at the new size.
    void sizeChangeReplacesPlans()
    {
        FFTHelper fft;
        fft.setSize(8);
        fft.setSize(3);
        QCOMPARE(fft.n, 3);
        QVERIFY(fft.forwardPlan != nullptr && fft.backwardPlan != nullptr);
        // Three values of 2 sum to 6 in bin 0, so the transform covers three points and not the
        // former eight.
        fft.forwardFromSpectrum(curve({2, 2, 2}));
        QVERIFY(allNear(magnitudes(fft), {6, 0, 0}));
    }

    // An empty curve has no transform: size 0 keeps no buffers and no plans, even after a size.
    void sizeZeroHasNoBuffersOrPlans_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("size");
        QTest::newRow("0 on a new helper") << 0 << 0;
        QTest::newRow("0 after 16") << 16 << 0;
        // A negative size is treated as 0, and n then reads 0 and not -5.
        QTest::newRow("negative after 16") << 16 << -5;
    }

    void sizeZeroHasNoBuffersOrPlans()
    {
        QFETCH(int, before);
        QFETCH(int, size);
        FFTHelper fft;
        fft.setSize(before);
        fft.setSize(size);
        QCOMPARE(fft.n, 0);
        QVERIFY(fft.forwardIn == nullptr && fft.forwardOut == nullptr);
        QVERIFY(fft.backwardIn == nullptr && fft.backwardOut == nullptr);
        QVERIFY(fft.forwardPlan == nullptr && fft.backwardPlan == nullptr);
        QVERIFY(fft.magnitudes == nullptr);
        QVERIFY(fft.magnitude() == nullptr);
        // Has no check after it; the call only has to return without touching the null buffers.
        fft.forwardFromSpectrum(Spectrum());
    }

    // Helpers in two threads plan at the same time; each still gets its own correct transform.
    void planningFromSeveralThreads()
    {
        // Only the execution of FFTW plans is thread-safe by default, so FFTHelper has to
        // serialise planning itself. A new helper in each round makes the threads create and
        // release plans over and over. The lambda collects a bool, because QVERIFY returns from
        // the function it stands in and belongs in the main thread.
        auto work = [](int seed) {
            bool ok = true;
            for (int round = 0; round < 50; round++) {
                FFTHelper fft;
                // Sizes run from 8 to 47 and differ between seeds: round 0 gives 15, 22 and 29.
                const int n = 8 + (seed * 7 + round) % 40;
                fft.setSize(n);
                fft.forwardFromSpectrum(curve(QVector<double>(n, 1.0)));
                const double *m = fft.magnitude();
                // For a constant 1, bin 0 holds n. Since n is at least 8, n / 2 is never bin 0 and
                // must be zero.
                ok = ok && m && nearlyEqual(m[0], n) && qAbs(m[n / 2]) < 1e-9;
            }
            return ok;
        };
        std::atomic<bool> okA{false};
        std::atomic<bool> okB{false};
        std::thread a([&] { okA = work(1); });
        std::thread b([&] { okB = work(2); });
        const bool okMain = work(3);
        // Both threads are joined before the first QVERIFY, since a failed check returns early and
        // destroying a std::thread that is still joinable ends the program.
        a.join();
        b.join();
        QVERIFY(okMain);
        QVERIFY(okA);
        QVERIFY(okB);
    }
};

QTEST_GUILESS_MAIN(TestFFTHelper)
#include "tst_ffthelper.moc"
