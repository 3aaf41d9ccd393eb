// Files from outside that are no regular files: openInputFile refuses them without blocking, and
// every text reader then writes one failure line naming the file and the reason, and keeps what
// it held. A named pipe that nobody writes to would block a reader that opens it for good: a
// watchdog opens the pipe for writing after a generous wait, which lets such a reader go on,
// and the row fails.

#include "app/InputFile.h"
#include "app/Log.h"
#include "image/TiffData.h"
#include "mainwindow/Body.h"
#include "panels/CalibCtrl.h"
#include "panels/EOFSetup.h"
#include "spectrum/ElementTable.h"
#include "spectrum/LeastSquare.h"
#include "spectrum/Spectrum.h"
#include "spectrum/XafsSpectrum.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// After `waitMs` keeps opening the pipe for writing and closing it again until destroyed: each
// time a reader blocked in its open or read goes on (and sees the end of the file).
class PipeWatchdog
{
public:
    explicit PipeWatchdog(const QString &fifo, int waitMs = 5000)
        : path(QFile::encodeName(fifo)), thread([this, waitMs] { run(waitMs); })
    {
    }
    ~PipeWatchdog()
    {
        stop = true;
        thread.join();
    }
    bool fired() const { return didFire; }

private:
    void run(int waitMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (!stop) {
            if (std::chrono::steady_clock::now() >= deadline) {
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    didFire = true;
                    ::close(fd);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    const QByteArray path;
    std::atomic<bool> stop {false};
    std::atomic<bool> didFire {false};
    std::thread thread;
};

// A reader run on `file`; true when it kept what it held (reason in *why otherwise).
using Reader = std::function<bool(const QString &file, QString *why)>;

bool check(bool ok, const char *what, QString *why)
{
    if (!ok)
        *why = QString::fromLatin1(what);
    return ok;
}

struct ReaderRow
{
    const char *name;
    Reader read;
};

const QList<ReaderRow> &readers()
{
    static const QList<ReaderRow> rows = {
        {"spectrum file (standard, references, background)",
         [](const QString &f, QString *why) {
             XafsSpectrum s;
             return check(!s.load(f) && s.points.isEmpty(), "a spectrum was read", why);
         }},
        {"9809 curves",
         [](const QString &f, QString *why) {
             Spectrum mu, i0, i;
             return check(!read9809Curves(f, mu, i0, i) && mu.points.isEmpty(), "curves were read", why);
         }},
        {"least-squares table",
         [](const QString &f, QString *why) {
             LeastSquare ls;
             ls.nCoef = 2;
             ls.coef.fill(0, 2);
             ls.powerSums.fill(0, 4);
             ls.rhs.fill(0, 2);
             ls.fromFile(f, 0, 1, 0);
             return check(ls.nPoints == 0, "points were added", why);
         }},
        {"element table",
         [](const QString &f, QString *why) {
             loadVictoreenTable(f);
             return check(victoreenCount == 0, "entries were read", why);
         }},
        {"image by its first bytes",
         [](const QString &f, QString *why) {
             TiffData t;
             return check(!t.load(f), "an image was read", why);
         }},
        {".img header",
         [](const QString &f, QString *why) {
             TiffData t;
             QString error;
             const int at = t.readImgHeader(f, &error);
             logFailure(error);
             return check(at == 0, "a header was read", why);
         }},
        {".img pixels",
         [](const QString &f, QString *why) {
             TiffData t;
             QString error;
             const bool read = t.loadImg(f, &error);
             logFailure(error);
             return check(!read, "an image was read", why);
         }},
        {"text image header",
         [](const QString &f, QString *why) {
             TiffData t;
             QString error;
             const int lines = t.readTextHeader(f, &error);
             logFailure(error);
             return check(lines == -1, "a header was read", why);
         }},
        {"text image pixels",
         [](const QString &f, QString *why) {
             TiffData t;
             QString error;
             const bool read = t.loadText(f, &error);
             logFailure(error);
             return check(!read, "an image was read", why);
         }},
        {"energy reference",
         [](const QString &f, QString *why) {
             EOFSetup e;
             e.RefFilePath->setText(QStringLiteral("kept.dat"));
             e.refEnergies = {8000.0, 8001.0};
             e.refFileSelected(f);
             return check(e.RefFilePath->text() == QLatin1String("kept.dat")
                              && e.refEnergies == QVector<double>({8000.0, 8001.0}),
                          "the reference changed", why);
         }},
        {"energy-shift map",
         [](const QString &f, QString *why) {
             Body b(nullptr);
             EMPHeader h;
             h.W = 3;
             b.loadMap(f, b.parts().stacks.shiftMap(), h);
             return check(h.W == 3 && !h.valid && b.parts().stacks.width() == -1
                              && b.parts().stacks.shiftMap().data == nullptr,
                          "the map or its header changed", why);
         }},
        {"standard of the calibration panel",
         [](const QString &f, QString *why) {
             Body b(nullptr);
             b.parts().calibCtrl->loadStd(f);
             return check(!b.parts().calibCtrl->SelectStd->loaded && b.parts().calibCtrl->standard->points.isEmpty(),
                          "a standard was read", why);
         }},
    };
    return rows;
}

} // namespace

class TestInputFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initTestGlobals();
        rejectModalDialogs();
        QVERIFY(dir.isValid());
        fifo = dir.filePath(QStringLiteral("pipe.dat"));
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        regular = dir.filePath(QStringLiteral("plain.dat"));
        QVERIFY(writeTestFile(regular, "8000 1\n8001 2\n"));
    }

    void cleanupTestCase() { loadVictoreenTable(); }

    void openOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("reason"); // of the failure, also in the refusal line
        QTest::addColumn<bool>("refused"); // refusedAsNotRegular writes the line
        QTest::newRow("regular file") << regular << true << QString() << false;
        QTest::newRow("named pipe") << fifo << false << QStringLiteral("not a regular file") << true;
        QTest::newRow("device") << QStringLiteral("/dev/null") << false << QStringLiteral("not a regular file") << true;
        QTest::newRow("folder") << dir.path() << false << QStringLiteral("Is a directory") << true;
        QTest::newRow("missing file") << dir.filePath(QStringLiteral("none.dat")) << false
                                      << QStringLiteral("No such file or directory") << false;
    }

    void openOnlyRegularFiles()
    {
        QFETCH(QString, path);
        QFETCH(bool, opens);
        QFETCH(QString, reason);
        QFETCH(bool, refused);
        PipeWatchdog watchdog(fifo);
        QFile f(path);
        QString why;
        QCOMPARE(openInputFile(f, QIODevice::Text, &why), opens);
        QCOMPARE(f.isOpen(), opens);
        if (opens) {
            QCOMPARE(f.readAll(), QByteArray("8000 1\n8001 2\n"));
            return;
        }
        QCOMPARE(why, reason);
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        QCOMPARE(refusedAsNotRegular(path, why), refused);
        const QStringList expected
            = refused ? QStringList {QStringLiteral("Can't open %1: %2").arg(path, reason)} : QStringList();
        QStringList lines;
        for (const QList<QVariant> &args : qAsConst(failed))
            lines << args.at(0).toString();
        QCOMPARE(lines, expected);
        QVERIFY(!watchdog.fired());
    }

    void readersRefusePipes_data()
    {
        QTest::addColumn<int>("reader");
        for (int i = 0; i < readers().size(); ++i)
            QTest::newRow(readers().at(i).name) << i;
    }

    void readersRefusePipes()
    {
        // One line each, naming the whole path and the reason; nothing read, nothing changed.
        QFETCH(int, reader);
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        QString why;
        bool kept = false;
        bool fired = false;
        {
            PipeWatchdog watchdog(fifo);
            kept = readers().at(reader).read(fifo, &why);
            fired = watchdog.fired();
        }
        QVERIFY2(!fired, "the reader blocked on the pipe");
        QVERIFY2(kept, qPrintable(why));
        QStringList lines;
        for (const QList<QVariant> &args : qAsConst(failed))
            lines << args.at(0).toString();
        QCOMPARE(
            lines,
            QStringList {QStringLiteral("Can't open %1: not a regular file").arg(QFileInfo(fifo).absoluteFilePath())});
    }

    // The one open-check-read: each step that can fail is told apart, the file is never read
    // past the limit, a resource is read like a file, and the common messages name the file.
    void readWholeFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("failed"); // -1: read; else the InputFileStep
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message"); // readInputFile's
        const QString exact = dir.filePath(QStringLiteral("exact.txt"));
        QVERIFY(writeTestFile(exact, "0123456789"));
        const QString missing = dir.filePath(QStringLiteral("missing.txt"));
        const int open = int(InputFileStep::Open);
        QTest::newRow("at the limit") << exact << qint64(10) << -1 << QString() << QString();
        QTest::newRow("one byte over") << exact << qint64(9) << int(InputFileStep::Size) << QString()
                                       << QStringLiteral("File too large : %1").arg(exact);
        QTest::newRow("missing") << missing << qint64(10) << open << QStringLiteral("No such file or directory")
                                 << QStringLiteral("Can't open %1 : No such file or directory").arg(missing);
        QTest::newRow("named pipe") << fifo << qint64(10) << open << QStringLiteral("not a regular file")
                                    << QStringLiteral("Can't open %1 : not a regular file").arg(fifo);
        QTest::newRow("folder") << dir.path() << qint64(10) << open << QStringLiteral("Is a directory")
                                << QStringLiteral("Can't open %1 : Is a directory").arg(dir.path());
        QTest::newRow("resource") << QStringLiteral(":/layouts/nxstxm.json") << qint64(64 * 1024) << -1 << QString()
                                  << QString();
    }

    void readWholeFile()
    {
        QFETCH(QString, path);
        QFETCH(qint64, limit);
        QFETCH(int, failed);
        QFETCH(QString, reason);
        QFETCH(QString, message);
        QByteArray out("kept");
        InputFileStep step = InputFileStep::Read;
        QString why;
        bool read = false;
        {
            PipeWatchdog watchdog(fifo);
            read = readWholeInputFile(path, limit, out, &step, &why);
            QVERIFY2(!watchdog.fired(), "the reader blocked on the pipe");
        }
        QCOMPARE(read, failed < 0);
        if (read) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(out, f.readAll());
        } else {
            QCOMPARE(int(step), failed);
            QCOMPARE(why, reason);
            QCOMPARE(out, QByteArray("kept"));
        }
        QByteArray common("kept");
        QString error;
        {
            PipeWatchdog watchdog(fifo);
            QCOMPARE(readInputFile(path, limit, common, &error), read);
        }
        QCOMPARE(error, message);
        QCOMPARE(common, read ? out : QByteArray("kept"));
    }

private:
    QTemporaryDir dir;
    QString fifo;
    QString regular;
};

QTEST_MAIN(TestInputFile)
#include "tst_inputfile.moc"
