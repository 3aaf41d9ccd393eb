// Whole-or-nothing file writes: a write that fails part way (a file size limit standing in for a
// full disk), a producer that gives up, a folder that does not exist and an unknown picture
// format all leave the old file as it was, leave no temporary file behind and are reported
// naming the file; devices are written in place, never replaced. Every writer fails whole at any
// offset of its file; named pipes are opened without waiting for a reader, and a reader that stops
// reading fails the write after a time limit; a replaced file keeps its mode and owner.

#include "app/SafeWrite.h"
#include "gui/SafeWriteImage.h"
#include "image/TiffWriter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
const QByteArray good = "GOOD";

bool writeText(const QString &file, const QByteArray &text)
{
    return writeFileSafely(file, QIODevice::Text, [&](QIODevice &device, QString *) {
        QTextStream out(&device);
        out << text;
        return true;
    });
}

// Noise, so that a compressed picture stays large.
QImage noise(int w, int h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    quint32 seed = 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            picture.setPixel(x, y, seed >> 8);
        }
    }
    return picture;
}

// One writer of the program's kinds: it writes its whole file, true when written.
using Writer = std::function<bool(const QString &file)>;

Writer writerOfKind(const QString &kind)
{
    if (kind == "text")
        return [](const QString &file) { return writeText(file, QByteArray(40000, 'x')); };
    if (kind == "png" || kind == "tif")
        return [](const QString &file) { return saveImageSafely(noise(40, 30), file); };
    if (kind == "tiff16") {
        return [](const QString &file) {
            std::vector<quint16> samples(50 * 40);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = quint16(i * 37);
            QString reason;
            if (writeTiff16(file, 50, 40, samples.data(), &reason))
                return true;
            reportWriteFailure(file, reason);
            return false;
        };
    }
    if (kind == "stream") { // as the shift map and the text map write: a text stream on a SafeWrite
        return [](const QString &file) {
            SafeWrite f(file);
            if (!f.open(QIODevice::Text))
                return false;
            QTextStream out(&f.device());
            for (int i = 0; i < 3000; ++i)
                out << i * 0.5 << ' ' << i << "\n";
            out.flush();
            if (f.commit())
                return true;
            reportWriteFailure(file, f.errorString());
            return false;
        };
    }
    // "blocks": as the spectra export writes, large blocks and a commit
    return [](const QString &file) {
        SafeWrite f(file);
        if (!f.open(QIODevice::Text))
            return false;
        const QByteArray block(9000, 'b');
        for (int i = 0; i < 4; ++i) {
            if (f.device().write(block) != block.size()) {
                reportWriteFailure(file, f.errorString());
                return false;
            }
        }
        if (f.commit())
            return true;
        reportWriteFailure(file, f.errorString());
        return false;
    };
}

mode_t modeOf(const QString &file)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}
} // namespace

class TestSafeWrite : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString folder; // a fresh one for each test function and row
    int folders = 0;

    QStringList entries() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); }

private slots:
    void init()
    {
        QVERIFY(tmp.isValid());
        folder = tmp.filePath(QString::number(++folders));
        QVERIFY(QDir().mkpath(folder));
    }

    void replacesOnlyWhenComplete_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text, written in one go") << "text";
        QTest::newRow("text, its buffered tail") << "short text";
        QTest::newRow("picture") << "picture";
    }

    void replacesOnlyWhenComplete()
    {
        QFETCH(QString, kind);
        const QString file = QDir(folder).filePath(kind == "picture" ? "out.png" : "out.dat");
        const QByteArray text(kind == "text" ? 100000 : 100, 'x');
        QVERIFY(writeTestFile(file, good));
        // Noise, so that the picture file is far larger than the limit.
        QImage picture(128, 128, QImage::Format_RGB32);
        quint32 seed = 1;
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                seed = seed * 1664525u + 1013904223u;
                picture.setPixel(x, y, seed >> 8);
            }
        }
        auto write = [&] {
            return kind == "picture" ? saveImageSafely(picture, file) : writeText(file, text);
        };
        {
            CapturedMessages messages;
            bool written;
            {
                FileSizeLimit limit(kind == "short text" ? 10 : 1000);
                written = write();
            }
            QVERIFY(!written);
            QCOMPARE(messages.startingWith(QStringLiteral("Can't write ") + file + QStringLiteral(": ")).size(), 1);
        }
        QCOMPARE(readTestFile(file), good);
        QCOMPARE(entries(), QStringList{QFileInfo(file).fileName()});

        // The same write with room enough: the file is replaced, as QImage::save would write it.
        QVERIFY(write());
        QCOMPARE(entries(), QStringList{QFileInfo(file).fileName()});
        if (kind != "picture") {
            QCOMPARE(readTestFile(file), text);
        } else {
            const QString direct = QDir(folder).filePath(QStringLiteral("direct.png"));
            QVERIFY(picture.save(direct));
            QCOMPARE(readTestFile(file), readTestFile(direct));
        }
    }

    void failuresLeaveOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason"); // "" when the system's own
        QTest::newRow("producer gives up") << "a.dat" << "no values";
        QTest::newRow("folder missing") << "no/such/a.dat" << "";
        QTest::newRow("unknown picture format") << "a.nosuchformat" << "Unsupported image format";
    }

    void failuresLeaveOldFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString file = QDir(folder).filePath(name);
        const bool exists = QFileInfo(file).dir().exists();
        if (exists)
            QVERIFY(writeTestFile(file, good));
        CapturedMessages messages;
        bool written;
        if (name.endsWith(QLatin1String("nosuchformat"))) {
            written = saveImageSafely(QImage(4, 4, QImage::Format_RGB32), file);
        } else {
            written = writeFileSafely(file, QIODevice::NotOpen, [](QIODevice &device, QString *why) {
                device.write("partial");
                *why = QStringLiteral("no values");
                return false;
            });
        }
        QVERIFY(!written);
        const QStringList lines = messages.startingWith(QStringLiteral("Can't write ") + file);
        QCOMPARE(lines.size(), 1);
        if (!reason.isEmpty())
            QCOMPARE(lines.first(), QStringLiteral("Can't write %1: %2").arg(file, reason));
        if (exists) {
            QCOMPARE(readTestFile(file), good);
            QCOMPARE(entries(), QStringList{QFileInfo(file).fileName()});
        }
    }

    void everyWriterFailsWholeAtAnyOffset_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text") << "text";
        QTest::newRow("PNG picture") << "png";
        QTest::newRow("TIFF picture (colour bar, view)") << "tif";
        QTest::newRow("16-bit TIFF (map, flat, dark)") << "tiff16";
        QTest::newRow("text stream (shift map, text map)") << "stream";
        QTest::newRow("blocks (spectra)") << "blocks";
    }

    // The limit on the file size stands in for the disk filling up at that many bytes.
    void everyWriterFailsWholeAtAnyOffset()
    {
        QFETCH(QString, kind);
        const Writer write = writerOfKind(kind);
        const QString probe = QDir(folder).filePath(QStringLiteral("probe.") + kind);
        QVERIFY(write(probe));
        const qint64 size = QFileInfo(probe).size();
        QVERIFY(size > 1000);
        QVERIFY(QFile::remove(probe));

        const QString file = QDir(folder).filePath(QStringLiteral("out.") + kind);
        QVERIFY(writeTestFile(file, good));
        QVector<qint64> limits{0, 1, 8, size - 1};
        for (int k = 1; k < 12; ++k)
            limits << size * k / 12;
        for (const qint64 limit : limits) {
            CapturedMessages messages;
            bool written;
            {
                FileSizeLimit sizeLimit(limit);
                written = write(file);
            }
            QVERIFY2(!written, qPrintable(QString::number(limit)));
            QCOMPARE(messages.startingWith(QStringLiteral("Can't write %1: File too large").arg(file)).size(), 1);
            QCOMPARE(readTestFile(file), good);
            QCOMPARE(entries(), QStringList{QFileInfo(file).fileName()});
        }
        // Room for exactly the file.
        {
            FileSizeLimit sizeLimit(size);
            QVERIFY(write(file));
        }
        QCOMPARE(QFileInfo(file).size(), size);
    }

    // Relative names are reported with their whole path; a 16-bit TIFF that libtiff refuses is
    // reported with libtiff's own message.
    void failuresNameWholePathAndReason()
    {
        const QString here = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder));
        CapturedMessages messages;
        const bool written = writeText(QStringLiteral("no/a.dat"), "x");
        QVERIFY(QDir::setCurrent(here));
        QVERIFY(!written);
        QCOMPARE(messages.lines().filter(QStringLiteral("Can't write")),
                 QStringList{QStringLiteral("Can't write %1/no/a.dat: No such file or directory").arg(folder)});

        QString reason;
        const quint16 one = 1;
        QVERIFY(!writeTiff16(QDir(folder).filePath(QStringLiteral("w0.tif")), 0, 1, &one, &reason));
        QVERIFY2(reason.contains(QLatin1String("RowsPerStrip")), qPrintable(reason));
        QVERIFY(entries().isEmpty());
    }

    void pipeWithoutReaderFailsAtOnce()
    {
        const QString fifo = QDir(folder).filePath(QStringLiteral("pipe"));
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        CapturedMessages messages;
        auto writing = std::async(std::launch::async, [&] { return writeText(fifo, "text"); });
        if (writing.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
            // Release the writer that waits for a reader, so that the test ends.
            const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
            writing.wait();
            ::close(reader);
            QFAIL("opening a pipe without a reader waited");
        }
        QVERIFY(!writing.get());
        QCOMPARE(messages.startingWith(QStringLiteral("Can't write ")),
                 QStringList{QStringLiteral("Can't write %1: no reader").arg(fifo)});
        QVERIFY(!QFileInfo(fifo).isFile());
    }

    void pipeWithReader()
    {
        const QString fifo = QDir(folder).filePath(QStringLiteral("pipe"));
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        QVERIFY(writeText(fifo, "through the pipe"));
        char got[64] = {};
        const ssize_t n = ::read(reader, got, sizeof got);
        QCOMPARE(QByteArray(got, int(qMax<ssize_t>(n, 0))), QByteArray("through the pipe"));

        // The reader goes away before the writer is done: the write fails, the program goes on.
        SafeWrite out(fifo);
        QVERIFY(out.open());
        ::close(reader);
        QVERIFY(out.device().write(QByteArray(100, 'x')) < 0);
        QVERIFY(!out.commit());
        QCOMPARE(out.errorString(), QStringLiteral("Broken pipe"));
        QVERIFY(!QFileInfo(fifo).isFile());
    }

    // A reader holds the pipe open. One that reads, even after a pause, takes the whole text;
    // one that never reads fails the write once the limit has passed, naming the file, instead
    // of holding the writer for ever.
    void pipeWhoseReaderStops_data()
    {
        QTest::addColumn<int>("pauseMs"); // before the reader starts reading; -1: never
        QTest::newRow("reads at once") << 0;
        QTest::newRow("reads after a pause shorter than the limit") << pipeStallLimitMs / 3;
        QTest::newRow("never reads") << -1;
    }

    void pipeWhoseReaderStops()
    {
        QFETCH(int, pauseMs);
        const QString fifo = QDir(folder).filePath(QStringLiteral("pipe"));
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        const QByteArray text(1 << 20, 'p'); // many times what a pipe holds
        auto reading = std::async(std::launch::async, [&] {
            QByteArray got;
            if (pauseMs < 0)
                return got;
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            char block[65536];
            while (got.size() < text.size()) {
                pollfd p = {reader, POLLIN, 0};
                if (::poll(&p, 1, 10000) <= 0)
                    break;
                const ssize_t n = ::read(reader, block, sizeof block);
                if (n <= 0)
                    break;
                got.append(block, int(n));
            }
            return got;
        });
        CapturedMessages messages;
        QElapsedTimer clock;
        clock.start();
        auto writing = std::async(std::launch::async, [&] { return writeText(fifo, text); });
        if (writing.wait_for(std::chrono::milliseconds(pipeStallLimitMs + 20000)) != std::future_status::ready) {
            // Release the writer that waits for the reader for ever, so that the test ends.
            reading.wait();
            char block[65536];
            while (writing.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
                if (::read(reader, block, sizeof block) < 0)
                    continue; // empty for the moment
            ::close(reader);
            QFAIL("the write waited for a reader that never reads");
        }
        const bool written = writing.get();
        const qint64 took = clock.elapsed();
        const QByteArray got = reading.get();
        ::close(reader);
        if (pauseMs >= 0) {
            QVERIFY(written);
            QCOMPARE(got, text);
            QVERIFY(messages.startingWith(QStringLiteral("Can't write ")).isEmpty());
        } else {
            QVERIFY(!written);
            QCOMPARE(messages.startingWith(QStringLiteral("Can't write ")),
                     QStringList{QStringLiteral("Can't write %1: the reader stopped reading").arg(fifo)});
            QVERIFY2(took >= pipeStallLimitMs, qPrintable(QString::number(took)));
        }
        QVERIFY(!QFileInfo(fifo).isFile());
    }

    void replacedFileKeepsMode_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("0444") << 0444 << 0444;
        QTest::newRow("0600") << 0600 << 0600;
        QTest::newRow("0640") << 0640 << 0640;
        QTest::newRow("0755") << 0755 << 0755;
        QTest::newRow("setuid 04755 loses the bit") << 04755 << 0755;
        QTest::newRow("setgid 02750 loses the bit") << 02750 << 0750;
    }

    void replacedFileKeepsMode()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        const QString file = QDir(folder).filePath(QStringLiteral("kept.dat"));
        QVERIFY(writeTestFile(file, good));
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(before)) == 0);
        if (geteuid() != 0 && !(before & 0200))
            QSKIP("a read-only file is refused to anyone but root");
        QVERIFY(writeText(file, "new"));
        QCOMPARE(readTestFile(file), QByteArray("new"));
        QCOMPARE(int(modeOf(file)), after);
        // A new file gets the usual mode of a new file.
        const QString fresh = QDir(folder).filePath(QStringLiteral("fresh.dat"));
        QVERIFY(writeText(fresh, "new"));
        const mode_t mask = umask(0);
        umask(mask);
        QCOMPARE(int(modeOf(fresh)), int(0666 & ~mask));
    }

    void replacedFileKeepsOwner()
    {
        if (geteuid() != 0)
            QSKIP("only root can give a file to another user");
        const QString file = QDir(folder).filePath(QStringLiteral("owned.dat"));
        QVERIFY(writeTestFile(file, good));
        QVERIFY(::chown(QFile::encodeName(file).constData(), 4321, 5432) == 0);
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
        QVERIFY(writeText(file, "new"));
        struct stat st = {};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
        QCOMPARE(int(st.st_uid), 4321);
        QCOMPARE(int(st.st_gid), 5432);
        QCOMPARE(int(st.st_mode & 07777), 0640);
    }

    // A device has no contents to keep and must stay the device.
    void devicesWrittenInPlace()
    {
        if (!QFileInfo(QStringLiteral("/dev/null")).exists() || !QFileInfo(QStringLiteral("/dev/full")).exists())
            QSKIP("needs /dev/null and /dev/full");
        QVERIFY(writeText(QStringLiteral("/dev/null"), "text"));
        QVERIFY(!QFileInfo(QStringLiteral("/dev/null")).isFile());
        CapturedMessages messages;
        QVERIFY(!writeText(QStringLiteral("/dev/full"), "text"));
        QCOMPARE(messages.startingWith(QStringLiteral("Can't write /dev/full: ")).size(), 1);
        QVERIFY(!QFileInfo(QStringLiteral("/dev/full")).isFile());
    }

    // Through a link the file linked to is replaced; the link stays a link.
    void linkFollowed()
    {
        const QString target = QDir(folder).filePath(QStringLiteral("target.dat"));
        const QString link = QDir(folder).filePath(QStringLiteral("link.dat"));
        QVERIFY(writeTestFile(target, good));
        QVERIFY(QFile::link(target, link));
        QVERIFY(writeText(link, "new"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readTestFile(target), QByteArray("new"));
    }
};

QTEST_MAIN(TestSafeWrite)
#include "tst_safewrite.moc"
