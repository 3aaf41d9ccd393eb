// Whole-or-nothing file writes: a write that fails part way (a file size limit standing in for a
// full disk), a producer that gives up, a folder that does not exist and an unknown picture
// format all leave the old file as it was, leave no temporary file behind and are reported
// naming the file; devices are written in place, never replaced.

#include "app/SafeWrite.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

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
