// The image stacks on their own, without a window: a load superseded by a new list drops its
// images, every change to what a pass reads stops the pass first, nothing arrives after the
// shutdown, and the stacks end their loader threads themselves when their owner has not.

#include "BodyTestKit.h"

#include "image/LoadTiff.h"
#include "mainwindow/ImageStacks.h"
#include "panels/SelectDataFiles.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

// A change made to the stacks, with the folder of the test's files.
using Change = std::function<void(ImageStacks &, const QString &)>;
Q_DECLARE_METATYPE(Change)

namespace {
// A w x h float image of one value, listed by the panels' default pattern at eV.
TiffData *image(float value, int eV, quint32 w = 4, quint32 h = 3)
{
    auto *d = new TiffData;
    d->preparePixels(TiffData::Float32, w, h);
    auto *px = static_cast<float *>(d->pixelStart());
    for (quint32 i = 0; i < w * h; ++i)
        px[i] = value;
    d->finishPixels();
    d->fileName = QStringLiteral("/data/s_%1_0000.tif").arg(eV);
    return d;
}

// What a pass reads, as far as a change shows in it.
struct Reading
{
    int i1 = 0, i0 = 0;
    const TiffData *dark = nullptr;
    int offsets = 0;
    bool operator==(const Reading &o) const
    {
        return i1 == o.i1 && i0 == o.i0 && dark == o.dark && offsets == o.offsets;
    }
};

Reading readingOf(const ImageStacks &s)
{
    Reading r;
    r.i1 = s.images(ImageStacks::Stack::I1).size();
    r.i0 = s.images(ImageStacks::Stack::I0).size();
    r.dark = s.dark();
    for (const TiffData *d : s.images(ImageStacks::Stack::I1))
        r.offsets += std::abs(d->xOffset) + std::abs(d->yOffset);
    return r;
}
} // namespace

class TestImageStacks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void supersededLoadDropsItsImages();
    void addedListKeepsTheRunningLoad();
    void everyChangeStopsThePassFirst_data();
    void everyChangeStopsThePassFirst();
    void nothingArrivesAfterShutDown();
    void releaseEndsRunningLoaderThreads();
    void summaryLine_data();
    void summaryLine();
    void everyCurrentLoadEndsWithItsSummary();
    void summarySaysHowTheUnitWasTaken();
    void manyArrivalsShownAtIntervals_data();
    void manyArrivalsShownAtIntervals();

private:
    std::unique_ptr<SelectDataFiles> i1Panel, i0Panel;
    std::unique_ptr<ImageStacks> stacks;
    int stops = 0;
    int shown = 0;
    QVector<int> spectrumSizes; // the stack's size at each showing of the spectrum
    int listsEnded = 0;
    QVector<quint64> ends;
    QStringList summaries;
    std::function<void()> onStop; // called by the pass-stop hook, before anything changes
};

void TestImageStacks::init()
{
    i1Panel.reset(new SelectDataFiles(nullptr));
    i0Panel.reset(new SelectDataFiles(nullptr));
    stops = shown = listsEnded = 0;
    spectrumSizes.clear();
    ends.clear();
    summaries.clear();
    onStop = nullptr;
    ImageStacks::Hooks h;
    h.stopPass = [this] {
        ++stops;
        if (onStop)
            onStop();
    };
    h.shown = [this](ImageStacks::Stack s, bool spectrum) {
        ++shown;
        if (spectrum)
            spectrumSizes << stacks->images(s).size();
    };
    h.i1ListEnded = [this] { ++listsEnded; };
    h.loadEnded = [this](ImageStacks::Stack s, quint64 call) {
        if (s == ImageStacks::Stack::I1)
            ends << call;
    };
    h.loadSummary = [this](ImageStacks::Stack s, const QString &line) {
        summaries << QStringLiteral("%1: %2").arg(s == ImageStacks::Stack::I1 ? "I1" : "I0", line);
    };
    stacks.reset(new ImageStacks(h));
    stacks->start({i1Panel.get(), i0Panel.get(), nullptr}, 2);
}

void TestImageStacks::cleanup()
{
    stacks.reset();
    i1Panel.reset();
    i0Panel.reset();
}

void TestImageStacks::supersededLoadDropsItsImages()
{
    using S = ImageStacks::Stack;
    stacks->request(S::I1, true);
    stacks->loaded(S::I1, image(1, 9000), 0);
    QCOMPARE(stacks->images(S::I1).size(), 1);

    // A new list while the first call still runs: its images on their way are dropped, and its
    // end neither counts as the end of the current list nor is missed by the count.
    stacks->clear(S::I1);
    stacks->request(S::I1, true);
    stacks->loaded(S::I1, image(2, 9010), 1);
    QCOMPARE(stacks->images(S::I1).size(), 0);
    QCOMPARE(i1Panel->Selected->count(), 1); // the first call's image only; the panel is the owner's to clear
    stacks->loadEnded(S::I1);
    QCOMPARE(listsEnded, 0);

    stacks->loaded(S::I1, image(3, 9020), 0);
    stacks->loadEnded(S::I1);
    QCOMPARE(stacks->images(S::I1).size(), 1);
    QCOMPARE(stacks->images(S::I1).first()->energy, 9020.0);
    QCOMPARE(listsEnded, 1);
    QCOMPARE(ends, (QVector<quint64>{1, 2}));
    QCOMPARE(shown, 2);
    QCOMPARE(stacks->requestedLoads(S::I1), quint64(2));
    QCOMPARE(stacks->endedLoads(S::I1), quint64(2));
}

void TestImageStacks::summaryLine_data()
{
    QTest::addColumn<int>("images");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<double>("eMin");
    QTest::addColumn<double>("eMax");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("line");
    QTest::newRow("worked example") << 63 << 48 << 42 << 8880.0 << 9100.0 << 0.4
                                    << "63 images of 48 × 42 loaded, 8880-9100 eV, in 0.4 s";
    QTest::newRow("one image, long load") << 1 << 512 << 512 << 8979.5 << 8979.5 << 12.6
                                          << "1 image of 512 × 512 loaded, 8979.5 eV, in 13 s";
    QTest::newRow("rounded to a tenth") << 150 << 512 << 512 << 8900.25 << 9200.75 << 3.04
                                        << "150 images of 512 × 512 loaded, 8900.25-9200.75 eV, in 3.0 s";
    QTest::newRow("nothing kept") << 0 << 0 << 0 << 0.0 << 0.0 << 0.06 << "no image loaded, in 0.1 s";
}

void TestImageStacks::summaryLine()
{
    QFETCH(int, images);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(double, eMin);
    QFETCH(double, eMax);
    QFETCH(double, seconds);
    QFETCH(QString, line);
    QCOMPARE(loadSummaryLine(images, quint32(w), quint32(h), eMin, eMax, seconds), line);
}

// One line for each load of the list on show, with what that load kept; none for a load a new
// list superseded.
void TestImageStacks::everyCurrentLoadEndsWithItsSummary()
{
    using S = ImageStacks::Stack;
    stacks->request(S::I1, true);
    stacks->loaded(S::I1, image(1, 9000, 6, 5), 0);
    stacks->clear(S::I1);
    stacks->request(S::I1, true); // supersedes the first
    stacks->loadEnded(S::I1);
    QVERIFY(summaries.isEmpty());
    stacks->loaded(S::I1, image(2, 9030, 6, 5), 0);
    stacks->loaded(S::I1, image(3, 9010, 6, 5), 1);
    stacks->loadEnded(S::I1);
    stacks->request(S::I0, true);
    stacks->request(S::I0, false);
    stacks->loaded(S::I0, image(4, 9020), 0);
    stacks->loadEnded(S::I0);
    stacks->loadEnded(S::I0); // the added list brought nothing
    QCOMPARE(summaries.size(), 3);
    const QRegularExpression time(QStringLiteral(", in \\d+\\.\\d s$"));
    QVERIFY2(summaries[0].contains(time), qPrintable(summaries[0]));
    QCOMPARE(summaries[0].section(QStringLiteral(", in "), 0, 0),
             QStringLiteral("I1: 2 images of 6 × 5 loaded, 9010-9030 eV"));
    QCOMPARE(summaries[1].section(QStringLiteral(", in "), 0, 0),
             QStringLiteral("I0: 1 image of 4 × 3 loaded, 9020 eV"));
    QCOMPARE(summaries[2].section(QStringLiteral(", in "), 0, 0), QStringLiteral("I0: no image loaded"));
}

// A stack file that gives no unit for its energies: its load's line says which was taken; the
// next load, of a file that gives it, says nothing of it.
void TestImageStacks::summarySaysHowTheUnitWasTaken()
{
    using S = ImageStacks::Stack;
    const QString clause = QStringLiteral("energies in keV, by their values (no units attribute)");
    stacks->request(S::I1, true);
    TiffData *first = image(1, 9000, 6, 5);
    first->unitClause = clause;
    stacks->loaded(S::I1, first, 0);
    stacks->loaded(S::I1, image(2, 9010, 6, 5), 0);
    stacks->loadEnded(S::I1);
    stacks->request(S::I1, true);
    stacks->loaded(S::I1, image(3, 9020, 6, 5), 0);
    stacks->loadEnded(S::I1);
    QCOMPARE(summaries.size(), 2);
    QVERIFY2(summaries[0].startsWith(QStringLiteral("I1: 2 images of 6 × 5 loaded, 9000-9010 eV, in ")),
             qPrintable(summaries[0]));
    QVERIFY2(summaries[0].endsWith(QStringLiteral(" s; ") + clause), qPrintable(summaries[0]));
    QVERIFY2(!summaries[1].contains(QLatin1String("energies in")), qPrintable(summaries[1]));
}

void TestImageStacks::manyArrivalsShownAtIntervals_data()
{
    QTest::addColumn<bool>("i1");
    QTest::newRow("I1") << true;
    QTest::newRow("I0") << false;
}

// The spectrum at the cursor is made over the whole stack: a load of many images shows every
// arrival, but the spectrum at most ten times a second, and over the whole stack once more
// before the load's end.
void TestImageStacks::manyArrivalsShownAtIntervals()
{
    QFETCH(bool, i1);
    const ImageStacks::Stack s = i1 ? ImageStacks::Stack::I1 : ImageStacks::Stack::I0;
    constexpr int n = 400;
    QElapsedTimer clock;
    clock.start();
    stacks->request(s, true);
    for (int k = 0; k < n; ++k)
        stacks->loaded(s, image(k, 9000 + k), k);
    const qint64 elapsed = clock.elapsed();
    stacks->loadEnded(s);
    QCOMPARE(stacks->images(s).size(), n);
    QCOMPARE(shown, n + 1);
    // The first arrival's at once, then one a tenth of a second at most, then the whole stack's.
    const int spectra = spectrumSizes.size();
    QVERIFY2(spectra >= 2 && spectra <= 2 + elapsed / 100,
             qPrintable(QStringLiteral("%1 spectra in %2 ms").arg(spectra).arg(elapsed)));
    QCOMPARE(spectrumSizes.first(), 1);
    QCOMPARE(spectrumSizes.last(), n);
    // A load whose last arrival showed the spectrum shows nothing more.
    shown = 0;
    spectrumSizes.clear();
    stacks->request(s, false);
    stacks->loaded(s, image(1, 9500), 0);
    stacks->loadEnded(s);
    QCOMPARE(shown, 1);
    QCOMPARE(spectrumSizes, QVector<int> {n + 1});
}

void TestImageStacks::addedListKeepsTheRunningLoad()
{
    using S = ImageStacks::Stack;
    stacks->request(S::I0, true);
    stacks->request(S::I0, false);
    stacks->loaded(S::I0, image(1, 9000), 0);
    stacks->loadEnded(S::I0);
    stacks->loaded(S::I0, image(2, 9010), 0);
    QCOMPARE(stacks->images(S::I0).size(), 2);
    QCOMPARE(listsEnded, 0); // the I0 stack's lists never end an I1 list
}

void TestImageStacks::everyChangeStopsThePassFirst_data()
{
    using S = ImageStacks::Stack;
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("stopsPass");
    QTest::newRow("I1 image arrives") << Change([](ImageStacks &s, const QString &) {
        s.loaded(S::I1, image(1, 9030), 0);
    }) << true;
    QTest::newRow("I0 image arrives") << Change([](ImageStacks &s, const QString &) {
        s.loaded(S::I0, image(1, 9030), 0);
    }) << true;
    QTest::newRow("I1 cleared") << Change([](ImageStacks &s, const QString &) { s.clear(S::I1); }) << true;
    QTest::newRow("I0 cleared") << Change([](ImageStacks &s, const QString &) { s.clear(S::I0); }) << true;
    QTest::newRow("dark read") << Change([](ImageStacks &s, const QString &dir) {
        QVERIFY(s.readDark(dir + QStringLiteral("/dark.tif")));
    })
                               << true;
    QTest::newRow("dark cleared") << Change([](ImageStacks &s, const QString &) { s.clearDark(); }) << true;
    QTest::newRow("offsets set") << Change([](ImageStacks &s, const QString &) {
        QVERIFY(s.setOffsets(nullptr, 1, 3, -2));
        QCOMPARE(s.images(S::I1).at(1)->xOffset, 3);
    }) << true;
    QTest::newRow("offsets cleared") << Change([](ImageStacks &s, const QString &) { s.clearOffsets(); }) << true;
    QTest::newRow("I1 total I0") << Change([](ImageStacks &s, const QString &dir) {
        s.readTotalI0(S::I1, dir + QStringLiteral("/none.dat"));
    }) << true;
    // What no pass reads changes nothing a pass sees.
    QTest::newRow("I0 total I0") << Change([](ImageStacks &s, const QString &dir) {
        s.readTotalI0(S::I0, dir + QStringLiteral("/none.dat"));
    }) << false;
    QTest::newRow("offsets for no image") << Change([](ImageStacks &s, const QString &) {
        QVERIFY(!s.setOffsets(nullptr, 7, 1, 1));
    }) << false;
}

void TestImageStacks::everyChangeStopsThePassFirst()
{
    QFETCH(Change, change);
    QFETCH(bool, stopsPass);
    using S = ImageStacks::Stack;
    QTemporaryDir dir;
    const QString darkFile = dir.filePath(QStringLiteral("dark.tif"));
    QVERIFY(BodyTestKit::writeImage(darkFile, 4, 3, [](int x, int y) { return x + y; }));
    stacks->request(S::I1, true);
    stacks->request(S::I0, true);
    stacks->loaded(S::I1, image(10, 9000), 0);
    stacks->loaded(S::I1, image(11, 9010), 1);
    stacks->loaded(S::I0, image(20, 9000), 0);
    stacks->setOffsets(nullptr, 0, 1, 1);
    QVERIFY(stacks->readDark(darkFile));

    const Reading before = readingOf(*stacks);
    bool unchangedAtStop = true;
    onStop = [&] { unchangedAtStop = unchangedAtStop && readingOf(*stacks) == before; };
    stops = 0;
    change(*stacks, dir.path());
    QCOMPARE(stops > 0, stopsPass);
    QVERIFY(unchangedAtStop);
}

void TestImageStacks::nothingArrivesAfterShutDown()
{
    using S = ImageStacks::Stack;
    stacks->request(S::I1, true);
    stacks->shutDown();
    stacks->loaded(S::I1, image(1, 9000), 0);
    stacks->loadEnded(S::I1);
    QCOMPARE(stacks->images(S::I1).size(), 0);
    QCOMPARE(i1Panel->Selected->count(), 0);
    QCOMPARE(stops + shown + listsEnded, 0);
    QCOMPARE(ends, QVector<quint64>{1}); // the count goes on, for the answers still to come
}

void TestImageStacks::releaseEndsRunningLoaderThreads()
{
    QThread *thread = stacks->loaderThread(ImageStacks::Stack::I1);
    QVERIFY(thread->isRunning());
    // Without stopLoaders and a wait by the owner: the stacks end their threads before they
    // delete what runs in them (a running thread deleted aborts the program).
    stacks->release();
    QVERIFY(!stacks->loader(ImageStacks::Stack::I1));
    QVERIFY(!stacks->loaderThread(ImageStacks::Stack::I0));
}

QTEST_MAIN(TestImageStacks)
#include "tst_imagestacks.moc"
