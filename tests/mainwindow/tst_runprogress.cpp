// The progress of the work where it is done: the bars with the part done, the time left and a
// Stop in the analysis and calibration panels during a held pass, and what their Stop does;
// the Stop beside the status line's bar during a load (a new stack file stopped before its
// images come leaves the stack as it was; a series keeps the files read); the estimate of a
// load's time left; a new I1 stack whose size differs from the I0 images or the dark image;
// and the line a save ends with in the Progress Log.

#include "BodyTestKit.h"
#include "support/BodyForm.h"

#include "app/Globals.h"
#include "image/XimStack.h"
#include "mainwindow/Body.h"
#include "panels/Analyzer.h"
#include "panels/BatchCtrl.h"
#include "panels/CalibCtrl.h"
#include "panels/LCFReference.h"
#include "panels/SaveDataCfg.h"
#include "support/MapPixels.h"
#include "support/TestSupport.h"
#include "widgets/RunProgress.h"
#include "widgets/WorkProgress.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>

using namespace BodyTestKit;

namespace {
constexpr int side = 64;
constexpr int images = 12;

int pixel(int x, int y, int e)
{
    const double E0 = 9000 + 0.05 * x + 0.03 * y;
    const double mu = 0.2 + 0.4 * (1 + std::tanh((e - E0) / 2.0));
    return int(std::lround(20000 * std::exp(-mu)));
}

// A ".hdr" header at the energies with one 3 x 2 ".xim" per energy.
bool writeHdr(const QString &hdr, const QVector<double> &energies)
{
    QByteArray points = "(" + QByteArray::number(energies.size());
    for (double e : energies)
        points += ", " + QByteArray::number(e, 'g', 12);
    points += ")";
    if (!writeTestFile(hdr, "ScanDefinition = { StackAxis = { Points = " + points + "; }; };\n"))
        return false;
    for (int k = 0; k < energies.size(); ++k) {
        if (!writeTestFile(XimStack::ximName(hdr, k), QByteArray::number(100 + k) + " 1 2\n3 4 5\n"))
            return false;
    }
    return true;
}

// Keeps a loader's thread inside a call of its own until release(): a load asked for meanwhile
// waits behind it, not yet started.
class LoaderHold
{
public:
    explicit LoaderHold(LoadTiff *loader)
    {
        QMetaObject::invokeMethod(
            loader,
            [this] {
                started.release();
                gate.tryAcquire(1, 60000);
                done.release();
            },
            Qt::QueuedConnection);
        held = started.tryAcquire(1, 20000);
    }
    ~LoaderHold() { release(); }
    bool ok() const { return held; }
    void release()
    {
        if (held) {
            gate.release();
            done.tryAcquire(1, 60000);
            held = false;
        }
    }

private:
    QSemaphore started, gate, done;
    bool held = false;
};

QString progressLog(Body &b)
{
    return b.parts().batchCtrl->BatchLogs->toPlainText();
}
} // namespace

class TestRunProgress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void panelBarsFollowAHeldPass_data() { addLanguageRows(); }
    void panelBarsFollowAHeldPass();
    void elementRunBesideItsPercentage();
    void statusLineStopsASeries();
    void stoppedStackFileChangesNothing();
    void loadProgressCountsTheHandOver();
    void heldLoadShowsItsHandOver();
    void mismatchedStackClearsI0AndDark_data();
    void mismatchedStackClearsI0AndDark();
    void saveEndsWithOneLogLine_data() { addLanguageRows(); }
    void saveEndsWithOneLogLine();

private:
    Body *newBody();

    QTemporaryDir dir;
    QStringList files;
    QScopedPointer<Body> body;
};

void TestRunProgress::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
    for (int k = 0; k < images; ++k) {
        const int e = 8980 + 4 * k;
        files << energyFileName(dir.path(), QStringLiteral("rp"), e);
        QVERIFY(writeImage(files.last(), side, side, [e](int x, int y) { return pixel(x, y, e); }));
    }
}

void TestRunProgress::cleanup()
{
    body.reset();
}

Body *TestRunProgress::newBody()
{
    body.reset(new Body(nullptr));
    formWidget<QCheckBox>(*body, "UseI0")->setChecked(false);
    return body.data();
}

// A pass held after its first block shows in both panels a bar with its percentage and the
// time left, and a Stop; the analysis panel's element bar stays hidden. Stop ends the pass as
// the pass's own stop does: nothing more is recorded and the bars go.
void TestRunProgress::panelBarsFollowAHeldPass()
{
    QFETCH(bool, japanese);
    Language language(japanese);
    QVERIFY(language.ok());
    Body *b = newBody();
    QVERIFY(loadI1Stack(*b, files));
    b->parts().runEngine.setThreadCount(1);
    formWidget<QLineEdit>(*b, "HWidth")->setText(QStringLiteral("0"));
    formWidget<QLineEdit>(*b, "VWidth")->setText(QStringLiteral("0"));
    formWidget<ImgDispA>(*b, "dispA")->setSelectedArea(0, 0, side, side);
    RunProgress *lcfBar = b->parts().analyzer->lcfRunBar();
    RunProgress *elemsBar = b->parts().analyzer->elemsRunBar();
    RunProgress *calibBar = b->parts().calibCtrl->runBar();
    QVERIFY(lcfBar && elemsBar && calibBar);
    for (RunProgress *bar : {lcfBar, elemsBar, calibBar}) {
        QVERIFY(bar->isHidden());
        QCOMPARE(bar->stopButton()->text(), japanese ? QStringLiteral("停止") : QStringLiteral("Stop"));
    }
    // The bar beside the existing percentage, which keeps its form.
    QCOMPARE(b->parts().analyzer->horizontalLayout_1->indexOf(lcfBar),
             b->parts().analyzer->horizontalLayout_1->indexOf(b->parts().analyzer->Progress) + 1);

    const QRegularExpression withTimeLeft(japanese ? QStringLiteral("^\\d+%、残り約 \\d+ (秒|分)")
                                                   : QStringLiteral("^\\d+%, about \\d+ (s|min)"));
    const auto heldPass = [&](const std::function<void()> &start) {
        b->parts().runEngine.setBlockGate(1);
        start();
        QTRY_VERIFY(b->parts().runEngine.recordedBins() > 0);
        QVERIFY(b->parts().runEngine.isActive());
        // The first block is recorded: a part done, and a pace to tell the time left by.
        QTRY_VERIFY(calibBar->bar()->value() > 0);
        for (RunProgress *bar : {lcfBar, calibBar}) {
            QVERIFY(!bar->isHidden());
            QVERIFY(bar->bar()->value() > 0 && bar->bar()->value() < 1000);
            QVERIFY2(withTimeLeft.match(bar->bar()->text()).hasMatch(), qPrintable(bar->bar()->text()));
        }
        QVERIFY(elemsBar->isHidden());
    };

    // A calibration pass, stopped from the calibration panel.
    heldPass([b] { b->parts().calibCtrl->ExecCalib->click(); });
    calibBar->stopButton()->click();
    QVERIFY(!b->parts().runEngine.isActive());
    b->parts().runEngine.setBlockGate(-1);
    QTest::qWait(50);
    QCOMPARE(b->parts().calibration.binCount(), 0); // not complete: no statistics of a whole pass
    for (RunProgress *bar : {lcfBar, elemsBar, calibBar})
        QVERIFY(bar->isHidden());

    // The residual absorption, stopped from the analysis panel.
    b->parts().analyzer->setRaEnergy(8990);
    heldPass([b] { b->execCmdSlot(cmdLine(QStringLiteral("analyzer_exec_ra")), false); });
    lcfBar->stopButton()->click();
    QVERIFY(!b->parts().runEngine.isActive());
    b->parts().runEngine.setBlockGate(-1);
    QTest::qWait(50);
    // The bins past the first block were never recorded.
    QCOMPARE(mapPixel(b->parts().analyzer->dmutMap, side * side - 1), 0.0);
    QVERIFY(!b->parts().analyzer->ratioMap.imgValid);
    for (RunProgress *bar : {lcfBar, elemsBar, calibBar})
        QVERIFY(bar->isHidden());

    // Neither stopped pass wrote a summary line.
    const QRegularExpression raLine(
        japanese ? QStringLiteral("^残存吸収解析: 4096 ビン, [0-9.]+ 秒, マップ ")
                 : QStringLiteral("^Residual absorption run: 4096 bins in [0-9.]+ s, maps edge jump, rest, ratio$"));
    const QRegularExpression calibLine(
        japanese ? QStringLiteral("^エネルギー較正: 4096 ビン, [0-9.]+ 秒, シフト ")
                 : QStringLiteral("^Calibration: 4096 bins in [0-9.]+ s, shifts \\S+ to \\S+ eV$"));
    const auto linesMatching = [b](const QRegularExpression &re) {
        int n = 0;
        for (const QString &l : progressLog(*b).split(QLatin1Char('\n')))
            n += re.match(l).hasMatch() ? 1 : 0;
        return n;
    };
    QCOMPARE(linesMatching(raLine), 0);
    QCOMPARE(linesMatching(calibLine), 0);

    // Passes let run to their ends end their bars too, each with its one summary line.
    b->execCmdSlot(cmdLine(QStringLiteral("analyzer_exec_ra")), false);
    QVERIFY(waitForPass(*b));
    QVERIFY(b->parts().analyzer->ratioMap.imgValid);
    for (RunProgress *bar : {lcfBar, elemsBar, calibBar})
        QVERIFY(bar->isHidden());
    QCOMPARE(linesMatching(raLine), 1);
    b->parts().calibCtrl->ExecCalib->click();
    QTRY_COMPARE(b->parts().calibration.binCount(), side * side);
    QVERIFY(waitForPass(*b));
    QCOMPARE(linesMatching(calibLine), 1);
    QCOMPARE(linesMatching(raLine), 1);
}

// An element run shows its bar beside the element percentage, and its Stop is the run's Stop:
// the run is over and the panel leaves continuous access.
void TestRunProgress::elementRunBesideItsPercentage()
{
    Body *b = newBody();
    QVERIFY(loadI1Stack(*b, files));
    b->parts().runEngine.setThreadCount(1);
    formWidget<QLineEdit>(*b, "HWidth")->setText(QStringLiteral("0"));
    formWidget<QLineEdit>(*b, "VWidth")->setText(QStringLiteral("0"));
    formWidget<ImgDispA>(*b, "dispA")->setSelectedArea(0, 0, side, side);
    Analyzer *a = b->parts().analyzer;
    a->selectAnalysisMode(2);
    a->setTargetElements(QStringLiteral("Zn"));
    QCOMPARE(a->horizontalLayout_8->indexOf(a->elemsRunBar()), a->horizontalLayout_8->indexOf(a->ElemsProgress) + 1);
    b->parts().runEngine.setBlockGate(1);
    b->execCmdSlot(cmdLine(QStringLiteral("analyzer_exec_elems")), false);
    QVERIFY(b->parts().runFrame.running());
    QTRY_VERIFY(b->parts().runEngine.recordedBins() > 0);
    QTRY_VERIFY(a->elemsRunBar()->bar()->value() > 0);
    QVERIFY(!a->elemsRunBar()->isHidden());
    QVERIFY(a->lcfRunBar()->isHidden());
    QVERIFY(!b->parts().calibCtrl->runBar()->isHidden());
    a->elemsRunBar()->stopButton()->click();
    QVERIFY(!b->parts().runFrame.running());
    QVERIFY(!b->parts().runEngine.isActive());
    QVERIFY(!a->contAccess);
    b->parts().runEngine.setBlockGate(-1);
    // In the bar's place, the note of how far the run came.
    QVERIFY(a->elemsRunBar()->bar()->isHidden());
    QVERIFY(a->elemsRunBar()->stopButton()->isHidden());
    QVERIFY2(a->elemsRunBar()->note().startsWith(QStringLiteral("Stopped after ")),
             qPrintable(a->elemsRunBar()->note()));
}

// The status line's Stop during a series ends the load at its next file: the files read so far
// stay, in order, and the load ends with its summary line.
void TestRunProgress::statusLineStopsASeries()
{
    Body *b = newBody();
    b->show();
    QVERIFY(QTest::qWaitForWindowExposed(b));
    LoadWatch watch(b->parts().stacks.loader(ImageStacks::Stack::I1));
    QStringList withGap = files;
    LoaderGate gate(b->parts().stacks.loader(ImageStacks::Stack::I1), files.at(2), QString());
    b->readI1Files(withGap, true);
    QTRY_VERIFY(gate.reached());
    auto *stop = b->findChild<QPushButton *>(QStringLiteral("workProgressStop"));
    QVERIFY(stop);
    QTRY_VERIFY(stop->isVisible());
    stop->click();
    gate.release();
    QVERIFY(watch.waitFor(1));
    const int kept = b->parts().stacks.images(ImageStacks::Stack::I1).size();
    QVERIFY2(kept >= 3 && kept < images, qPrintable(QString::number(kept)));
    QCOMPARE(stackFiles(b->parts().stacks.images(ImageStacks::Stack::I1)), files.mid(0, kept));
    QCOMPARE(listedFiles(formWidget<SelectDataFiles>(*b, "SelectI1Files")).size(), kept);
    QTRY_VERIFY(progressLog(*b).contains(QStringLiteral("%1 images of %2 × %2 loaded").arg(kept).arg(side)));
    QVERIFY(!stop->isVisible());
}

// A new stack file stopped before its images come changes nothing: the stack, its list and
// the view stay, and the load ends with its one line. Let alone, the same file replaces the
// stack.
void TestRunProgress::stoppedStackFileChangesNothing()
{
    Body *b = newBody();
    QVERIFY(loadI1Stack(*b, files.mid(0, 3)));
    const QString hdr = dir.filePath(QStringLiteral("stack.hdr"));
    QVERIFY(writeHdr(hdr, {7000, 7010, 7020, 7030}));
    auto *panel = formWidget<SelectDataFiles>(*b, "SelectI1Files");
    const QStringList listed = listedFiles(panel);
    const TiffData *shown = formWidget<ImgDispA>(*b, "dispA")->data;
    QVERIFY(shown);
    LoadWatch watch(b->parts().stacks.loader(ImageStacks::Stack::I1));
    {
        LoaderHold hold(b->parts().stacks.loader(ImageStacks::Stack::I1));
        QVERIFY(hold.ok());
        b->readI1Files({hdr}, true);
        emit b->parts().workProgress->stopRequested(b->parts().stacks.loader(ImageStacks::Stack::I1));
    }
    QVERIFY(watch.waitFor(1));
    QTest::qWait(50);
    QCOMPARE(stackFiles(b->parts().stacks.images(ImageStacks::Stack::I1)), files.mid(0, 3));
    QCOMPARE(listedFiles(panel), listed);
    QCOMPARE(formWidget<ImgDispA>(*b, "dispA")->data, shown);
    QTRY_VERIFY(progressLog(*b).contains(QStringLiteral("load stopped, nothing loaded")));
    QCOMPARE(progressLog(*b).count(QStringLiteral("load stopped")), 1);

    b->readI1Files({hdr}, true);
    QVERIFY(watch.waitFor(2));
    QCOMPARE(b->parts().stacks.images(ImageStacks::Stack::I1).size(), 4);
}

// The progress of a load follows the whole load, the hand-over of its images included: a stack
// file's images are read at once, and then handed over one by one as the receiver takes them,
// which may take far longer. Each image is a step read and a step handed over, so that the
// reports go on until the last image is handed over.
void TestRunProgress::loadProgressCountsTheHandOver()
{
    const QString hdr = dir.filePath(QStringLiteral("progress.hdr"));
    QVERIFY(writeHdr(hdr, {7000, 7010, 7020, 7030}));
    LoadTiff loader;
    QStringList events;
    connect(&loader, &LoadTiff::progressed, this,
            [&events](qint64 done, qint64 total) { events << QStringLiteral("%1/%2").arg(done).arg(total); });
    connect(&loader, &LoadTiff::loaded, this, [&events](TiffData *d, int) {
        events << QStringLiteral("image");
        delete d;
    });
    loader.loadTiffs({hdr}, false, 1, 0, 0);
    QCOMPARE(events,
             QStringList({"0/8", "1/8", "2/8", "3/8", "4/8", "image", "5/8", "image", "6/8", "image", "7/8", "image"}));
}

// Held in its hand-over, a stack file's load shows on the status line's bar the part it has
// done, not a bar that is nearly full while most of the images are still to come.
void TestRunProgress::heldLoadShowsItsHandOver()
{
    Body *b = newBody();
    b->show();
    QVERIFY(QTest::qWaitForWindowExposed(b));
    const QString hdr = dir.filePath(QStringLiteral("held.hdr"));
    QVector<double> energies;
    for (int k = 0; k < 10; ++k)
        energies << 7000 + 10 * k;
    QVERIFY(writeHdr(hdr, energies));
    // The loader's thread waits inside its second hand-over until released.
    QSemaphore gate;
    struct Release
    {
        QSemaphore &gate;
        ~Release() { gate.release(); }
    } release {gate};
    std::atomic<int> handed {0};
    std::atomic<bool> holding {false};
    const QMetaObject::Connection hold = connect(
        b->parts().stacks.loader(ImageStacks::Stack::I1), &LoadTiff::loaded,
        b->parts().stacks.loader(ImageStacks::Stack::I1),
        [&](TiffData *, int) {
            if (++handed == 2) {
                holding = true;
                gate.tryAcquire(1, 60000);
            }
        },
        Qt::DirectConnection);
    LoadWatch watch(b->parts().stacks.loader(ImageStacks::Stack::I1));
    b->readI1Files({hdr}, true);
    QTRY_VERIFY(holding);
    QProgressBar *bar = nullptr;
    QTRY_VERIFY((bar = b->findChild<QProgressBar *>(QStringLiteral("workProgress"))) != nullptr);
    // Ten read and one handed over of twenty steps, the report of the second on its way.
    QTRY_COMPARE(bar->value(), 550);
    QTest::qWait(50);
    QCOMPARE(bar->value(), 550);
    gate.release();
    QVERIFY(watch.waitFor(1));
    disconnect(hold);
    QCOMPARE(b->parts().stacks.images(ImageStacks::Stack::I1).size(), 10);
}

void TestRunProgress::mismatchedStackClearsI0AndDark_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<int>("i1Side");
    QTest::newRow("other size, English") << false << 24;
    QTest::newRow("other size, Japanese") << true << 24;
    QTest::newRow("same size, Japanese") << true << 16;
}

// A new I1 stack whose images differ in size from the I0 images and the dark image: a red line
// names the files and both sizes, and the I0 images and the dark image are cleared. Of the
// same size, both stay and no line is written.
void TestRunProgress::mismatchedStackClearsI0AndDark()
{
    QFETCH(bool, japanese);
    QFETCH(int, i1Side);
    Language language(japanese);
    QVERIFY(language.ok());
    Body *b = newBody();
    QStringList i0, i1;
    for (int k = 0; k < 3; ++k) {
        i0 << energyFileName(dir.path(), QStringLiteral("mi0"), 8980 + 4 * k);
        QVERIFY(writeImage(i0.last(), 16, 16, [](int, int) { return 30000; }));
        i1 << energyFileName(dir.path(), QStringLiteral("mi1_%1").arg(i1Side), 8980 + 4 * k);
        QVERIFY(writeImage(i1.last(), i1Side, i1Side, [](int, int) { return 9000; }));
    }
    const QString darkFile = dir.filePath(QStringLiteral("dark16.tif"));
    QVERIFY(writeImage(darkFile, 16, 16, [](int, int) { return 50; }));
    LoadWatch i0Watch(b->parts().stacks.loader(ImageStacks::Stack::I0));
    b->readI0Files(i0, true);
    QVERIFY(i0Watch.waitFor(1));
    b->selectedDark(darkFile);
    QVERIFY(b->parts().stacks.dark());
    QCOMPARE(b->parts().stacks.images(ImageStacks::Stack::I0).size(), 3);
    const QString before = progressLog(*b);

    QVERIFY(loadI1Stack(*b, i1));
    QTest::qWait(100);
    const QString added = progressLog(*b).mid(before.size());
    const bool differs = i1Side != 16;
    if (!differs) {
        QCOMPARE(b->parts().stacks.images(ImageStacks::Stack::I0).size(), 3);
        QVERIFY(b->parts().stacks.dark());
        QVERIFY2(!added.contains(QStringLiteral("mi0_")) && !added.contains(QStringLiteral("dark16.tif")),
                 qPrintable(added));
        return;
    }
    QVERIFY(b->parts().stacks.images(ImageStacks::Stack::I0).isEmpty());
    QVERIFY(listedFiles(formWidget<SelectDataFiles>(*b, "SelectI0Files")).isEmpty());
    QVERIFY(!b->parts().stacks.dark());
    QVERIFY(formWidget<QLabel>(*b, "DarkFileName")->text().isEmpty());
    const QString size = QStringLiteral("%1 × %1").arg(i1Side);
    const QStringList lines = added.split(QLatin1Char('\n'));
    const auto lineWith = [&lines](const QString &a, const QString &b) {
        for (const QString &l : lines)
            if (l.contains(a) && l.contains(b))
                return l;
        return QString();
    };
    const QString i0Line = lineWith(QFileInfo(i0.first()).fileName(), QStringLiteral("16 × 16"));
    const QString darkLine = lineWith(QStringLiteral("dark16.tif"), QStringLiteral("16 × 16"));
    QVERIFY2(i0Line.contains(QFileInfo(i1.first()).fileName()) && i0Line.contains(size), qPrintable(added));
    QVERIFY2(darkLine.contains(QFileInfo(i1.first()).fileName()) && darkLine.contains(size), qPrintable(added));
    QVERIFY(i0Line.contains(japanese ? QStringLiteral("I0 画像を消去しました")
                                     : QStringLiteral("the I0 images are cleared")));
    QVERIFY(darkLine.contains(japanese ? QStringLiteral("ダーク画像を消去しました")
                                       : QStringLiteral("the dark image is cleared")));
    // Red: the batch window's failure lines.
    QVERIFY(b->parts().batchCtrl->BatchLogs->document()->toHtml().contains(QStringLiteral("dark16.tif")));
}

// A data save ends with one line in the Progress Log naming the files it wrote, as the status
// line does; so do a results file, by its word, and the export of every bin's spectrum.
void TestRunProgress::saveEndsWithOneLogLine()
{
    QFETCH(bool, japanese);
    Language language(japanese);
    QVERIFY(language.ok());
    Body *b = newBody();
    QVERIFY(loadI1Stack(*b, files));
    b->startLCF2DAnalysis();
    QTRY_VERIFY_WITH_TIMEOUT(!b->parts().runFrame.running(), 20000);
    b->parts().analyzer->refs.first()->Show->setChecked(true);
    b->parts().saveDataCfg->setSaveAsTiff();
    const QString saved = japanese ? QStringLiteral("保存しました: ") : QStringLiteral("Saved ");
    const auto newLines = [b](const QString &before) {
        return progressLog(*b).mid(before.size()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };

    QString before = progressLog(*b);
    b->saveData(dir.filePath(QStringLiteral("frac.tif")));
    QStringList lines = newLines(before);
    QCOMPARE(lines, QStringList({saved + QStringLiteral("frac-0.tif, frac-0-cBar.tif")}));
    QVERIFY(b->parts().windowCare.statusLineText().contains(QStringLiteral("frac-0.tif, frac-0-cBar.tif")));

    before = progressLog(*b);
    b->execCmdSlot(cmdLine(QStringLiteral("save_results_h5 %1").arg(dir.filePath(QStringLiteral("word.h5")))), false);
    lines = newLines(before);
    QCOMPARE(lines.filter(saved), QStringList({saved + QStringLiteral("word.h5")}));

    // The spectra of every bin, written by a pass.
    before = progressLog(*b);
    formWidget<QRadioButton>(*b, "SaveAsRawXAFS")->setChecked(true);
    b->saveEachSpectrum(dir.filePath(QStringLiteral("each.dat")));
    QVERIFY(waitForPass(*b));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("each.dat"))));
    QCOMPARE(newLines(before).filter(saved), QStringList({saved + QStringLiteral("each.dat")}));

    // Nothing written: no such line.
    before = progressLog(*b);
    b->saveData(QString());
    QCOMPARE(newLines(before).filter(saved), QStringList());
}

QTEST_MAIN(TestRunProgress)
#include "tst_runprogress.moc"
