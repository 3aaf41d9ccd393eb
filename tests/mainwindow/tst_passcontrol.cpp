// The element-free per-bin passes while they run: the event loop goes on between their rows,
// a batch line that arrives meanwhile waits for the pass's end, the residual-absorption
// command answers when its maps are complete, a load or a clear during a pass stops it (a
// stopped export leaves the old file), and a failed write leaves the old file and names it.

#include "BodyTestKit.h"
#include "support/BodyForm.h"
#include "CalibTestKit.h"

#include "app/Globals.h"
#include "mainwindow/Body.h"
#include "panels/Analyzer.h"
#include "panels/CalibCtrl.h"
#include "support/MapPixels.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>

using namespace BodyTestKit;
using CalibTestKit::DebugCapture;

namespace {
constexpr int side = 96;
constexpr int images = 24;

int pixel(int x, int y, int e)
{
    const double E0 = 9000 + 0.05 * x + 0.03 * y;
    const double mu = 0.2 + 0.4 * (1 + std::tanh((e - E0) / 2.0));
    return int(std::lround(20000 * std::exp(-mu)));
}

// True when files may grow to `bytes` only.
bool fileSizeLimitIs(qint64 bytes)
{
    struct rlimit now;
    return getrlimit(RLIMIT_FSIZE, &now) == 0 && now.rlim_cur == rlim_t(bytes);
}
} // namespace

class TestPassControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void eventLoopRunsDuringCalibration();
    void batchLineWaitsForPass();
    void residualAbsorptionAnsweredAtEnd();
    void loadStopsExport_data();
    void loadStopsExport();
    void failedWriteKeepsOldFile();
    void failedWriteMidExportLog();
    void deviceWrittenDirectly();
    void exportInPiecesAlike();

private:
    void startCalibration();

    QTemporaryDir dir;
    QStringList files;
    QScopedPointer<Body> body;
};

void TestPassControl::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
    for (int k = 0; k < images; ++k) {
        const int e = 8980 + 2 * k;
        files << energyFileName(dir.path(), QStringLiteral("pc"), e);
        QVERIFY(writeImage(files.last(), side, side, [e](int x, int y) { return pixel(x, y, e); }));
    }
}

void TestPassControl::init()
{
    body.reset(new Body(nullptr));
    formWidget<QCheckBox>(*body, "UseI0")->setChecked(false);
    LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I1));
    body->readI1Files(files, true);
    QVERIFY(watch.waitFor(1));
    // One pool thread: the passes take long enough to be caught under way.
    body->parts().runEngine.setThreadCount(1);
    formWidget<QLineEdit>(*body, "HWidth")->setText(QStringLiteral("0"));
    formWidget<QLineEdit>(*body, "VWidth")->setText(QStringLiteral("0"));
    formWidget<ImgDispA>(*body, "dispA")->setSelectedArea(0, 0, side, side);
}

void TestPassControl::cleanup()
{
    body.reset();
}

void TestPassControl::startCalibration()
{
    body->parts().calibCtrl->ExecCalib->click();
}

void TestPassControl::eventLoopRunsDuringCalibration()
{
    // A timer due at once fires while the pass runs: the pass is under way and its
    // statistics are not set yet. The pass is held after its first block until the timer has
    // fired a few times, so it cannot end within one turn of the event loop.
    body->parts().runEngine.setBlockGate(1);
    startCalibration();
    bool sawPassUnderWay = false;
    int timerShots = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        ++timerShots;
        if (body->parts().runEngine.isActive() && body->parts().calibration.binCount() == 0)
            sawPassUnderWay = true;
    });
    timer.start(0);
    QVERIFY(QTest::qWaitFor([&] { return timerShots > 3; }, 60000));
    body->parts().runEngine.setBlockGate(-1);
    QVERIFY(QTest::qWaitFor([&] { return body->parts().calibration.binCount() > 0; }, 60000));
    timer.stop();
    QVERIFY(sawPassUnderWay);
    QVERIFY(timerShots > 1);
    QCOMPARE(body->parts().calibration.binCount(), side * side);
}

void TestPassControl::batchLineWaitsForPass()
{
    QSignalSpy answers(body.data(), &Body::finishBatchExec);
    DebugCapture capture;
    body->execCmdSlot(cmdLine(QStringLiteral("calib_exec")), false);
    // Answered before the pass runs.
    QCOMPARE(answers.count(), 1);
    // The interpreter's next line comes through the event queue, behind the queued pass.
    int sawCount = -1;
    QMetaObject::invokeMethod(
        body.data(),
        [&] {
            body->execCmdSlot(cmdLine(QStringLiteral("set_band_w 1")), false);
            sawCount = body->parts().calibration.binCount();
        },
        Qt::QueuedConnection);
    QVERIFY(QTest::qWaitFor([&] { return answers.count() == 2; }, 60000));
    // The line was held while the pass ran and carried out after its end.
    QCOMPARE(formWidget<QLineEdit>(*body, "HWidth")->text(), QStringLiteral("1"));
    QCOMPARE(sawCount, 0);
    QCOMPARE(body->parts().calibration.binCount(), side * side);
    const QStringList lines = capture.lines();
    QVERIFY(lines.last().startsWith(QStringLiteral("\"End Calibration   \"")));
}

void TestPassControl::residualAbsorptionAnsweredAtEnd()
{
    QSignalSpy answers(body.data(), &Body::finishBatchExec);
    body->parts().analyzer->setRaEnergy(8990);
    body->execCmdSlot(cmdLine(QStringLiteral("analyzer_exec_ra")), false);
    QCOMPARE(answers.count(), 0);
    QVERIFY(QTest::qWaitFor([&] { return answers.count() == 1; }, 60000));
    // The answer comes with the complete maps and their images.
    QVERIFY(!body->parts().runEngine.isActive());
    QVERIFY(body->parts().analyzer->ratioMap.imgValid);
    QVERIFY(mapPixel(body->parts().analyzer->dmutMap, side * side - 1) != 0.0);

    // A run without images answers at once.
    body->clearI1Files();
    body->execCmdSlot(cmdLine(QStringLiteral("analyzer_exec_ra")), false);
    QCOMPARE(answers.count(), 2);
}

void TestPassControl::loadStopsExport_data()
{
    QTest::addColumn<bool>("clear");
    QTest::newRow("new images") << false;
    QTest::newRow("cleared stack") << true;
}

void TestPassControl::loadStopsExport()
{
    // An export under way when the stack changes stops: no more blocks are read, the old file
    // stays, and a batch line held behind it goes on.
    QFETCH(bool, clear);
    const QString file = dir.filePath(QStringLiteral("each.dat"));
    QVERIFY(writeTestFile(file, "GOOD"));
    formWidget<QRadioButton>(*body, "SaveAsRawXAFS")->setChecked(true);
    DebugCapture capture;
    body->parts().runEngine.setBlockGate(1); // the export stays under way after its first block
    body->saveEachSpectrum(file);
    QVERIFY(
        QTest::qWaitFor([&] { return !capture.startingWith(QStringLiteral("Save Xafs Spectra")).isEmpty(); }, 60000));
    QVERIFY(body->parts().runEngine.isActive());
    if (clear) {
        body->clearI1Files();
    } else {
        LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I1));
        body->readI1Files(files.mid(0, 5), true);
        QVERIFY(watch.waitFor(1));
    }
    QVERIFY(!body->parts().runEngine.isActive());
    body->parts().runEngine.setBlockGate(-1);
    QCoreApplication::processEvents();
    QCOMPARE(fileContents(file), QByteArray("GOOD"));
    QVERIFY(capture.startingWith(QStringLiteral("Save Xafs Spectra : Progress 98.9583")).isEmpty());
    const QStringList left = QDir(dir.path()).entryList({QStringLiteral("each.dat*")}, QDir::Files);
    QCOMPARE(left, QStringList{QStringLiteral("each.dat")});
}

void TestPassControl::failedWriteKeepsOldFile()
{
    // The file may grow to 4 kB only: the write fails part way, the temporary file goes and the
    // old file is as it was.
    const QString file = dir.filePath(QStringLiteral("limited.dat"));
    QVERIFY(writeTestFile(file, "GOOD"));
    DebugCapture capture;
    bool ended = false;
    {
        const FileSizeLimit limit(4096);
        QVERIFY(fileSizeLimitIs(4096));
        body->saveEachRawSpectrum(file);
        ended = waitForPass(*body);
    }
    QVERIFY(ended);
    QCOMPARE(fileContents(file), QByteArray("GOOD"));
    QCOMPARE(capture.startingWith(QStringLiteral("Can't write ") + file).size(), 1);
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("limited.dat*")}, QDir::Files),
             QStringList {QStringLiteral("limited.dat")});
}

// A write that fails part way through a long export ends the log as a walk one bin at a time
// that writes the file in pieces of 1 MiB (each piece ending with the line that reaches its
// size) would: the progress lines of the rows begun up to the bin of the failing piece, then
// the failure, whatever the number of pool threads.
void TestPassControl::failedWriteMidExportLog()
{
    const QString file = dir.filePath(QStringLiteral("mid.dat"));
    body->saveEachRawSpectrum(file);
    QVERIFY(waitForPass(*body));
    const QByteArray whole = fileContents(file);
    const int headerLines = 7;
    const QList<QByteArray> lines = whole.split('\n');
    QCOMPARE(lines.size(), headerLines + side * side + 1);

    // The bins after which the pieces go out: header and lines counted from the last piece.
    constexpr qint64 piece = 1 << 20;
    QVector<int> pieceEnds;
    qint64 since = 0;
    for (int i = 0; i < headerLines; ++i)
        since += lines.at(i).size() + 1;
    for (int bin = 0; bin < side * side; ++bin) {
        since += lines.at(headerLines + bin).size() + 1;
        if (since >= piece) {
            pieceEnds << bin;
            since = 0;
        }
    }
    QVERIFY(pieceEnds.size() >= 2);
    // The file may hold the first piece and half of the second: the second one fails.
    const int failingBin = pieceEnds.at(1);
    QStringList expected;
    for (int row = 0; row <= failingBin / side; ++row)
        expected << QStringLiteral("Save Xafs Spectra : Progress ") + QString::number(row * 100.0 / side);

    for (int threads : {1, 3, 8}) {
        QVERIFY(writeTestFile(file, "GOOD"));
        body->parts().runEngine.setThreadCount(threads);
        DebugCapture capture;
        bool ended = false;
        {
            const FileSizeLimit limit(piece + piece / 2);
            QVERIFY(fileSizeLimitIs(piece + piece / 2));
            body->saveEachRawSpectrum(file);
            ended = waitForPass(*body);
        }
        QVERIFY(ended);
        // The export's own lines (the platform may warn meanwhile).
        QStringList log;
        for (const QString &l : capture.lines())
            if (l.startsWith(QLatin1String("Save Xafs Spectra")) || l.startsWith(QLatin1String("Can't ")))
                log << l;
        QVERIFY2(!log.isEmpty() && log.last().startsWith(QStringLiteral("Can't write ") + file),
                 qPrintable(log.join(QLatin1Char('\n'))));
        log.removeLast();
        QCOMPARE(log, expected);
        QCOMPARE(fileContents(file), QByteArray("GOOD"));
    }
}

void TestPassControl::deviceWrittenDirectly()
{
    // A name that leads to a device is written to the device, never replaced by a file; a
    // full device is reported.
    const QString link = dir.filePath(QStringLiteral("full.dat"));
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), link));
    DebugCapture capture;
    body->saveEachRawSpectrum(link);
    QVERIFY(waitForPass(*body));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), QStringLiteral("/dev/full"));
    QVERIFY(!QFileInfo(QStringLiteral("/dev/full")).isFile());
    QCOMPARE(capture.startingWith(QStringLiteral("Can't write ") + link).size(), 1);
}

// An export of several MB goes to the file in pieces while the pass runs; the file is whole,
// one line a bin in region order, and the same bytes on any number of pool threads.
void TestPassControl::exportInPiecesAlike()
{
    const QString file = dir.filePath(QStringLiteral("pieces.dat"));
    body->saveEachRawSpectrum(file);
    QVERIFY(waitForPass(*body));
    const QByteArray once = fileContents(file);
    QVERIFY(once.size() > 2 * (1 << 20));
    const QList<QByteArray> lines = once.split('\n');
    QCOMPARE(lines.size(), 7 + side * side + 1); // the last line ends with a line feed
    QVERIFY(lines.at(7).startsWith("0 0 "));
    QVERIFY(lines.at(7 + side * side - 1)
                .startsWith(QByteArray::number(side - 1) + ' ' + QByteArray::number(side - 1) + ' '));
    QVERIFY(lines.last().isEmpty());
    // Every line whole where the pieces and the memory the lines were written into join: its
    // own centre first, then an energy and a value for every image.
    for (int bin = 0; bin < side * side; ++bin) {
        const QByteArray &line = lines.at(7 + bin);
        const QByteArray centre = QByteArray::number(bin % side) + ' ' + QByteArray::number(bin / side) + ' ';
        QVERIFY2(line.startsWith(centre) && line.count(' ') == 1 + 2 * images, line.left(80).constData());
    }
    for (int threads : {1, 3, 8})
        QVERIFY2(fileAtThreads(*body, threads, file, [&] { body->saveEachRawSpectrum(file); }) == once,
                 qPrintable(QStringLiteral("%1 threads").arg(threads)));
}

QTEST_MAIN(TestPassControl)
#include "tst_passcontrol.moc"
