/*
 * Runs the program's information options and its icon through their public functions. The option
 * tests go through one helper, which passes a built argument vector to answerInfoOption and hands
 * back its status with the text it wrote. Status 0 goes with an answer, -1 with no such option and
 * no output, and 1 with output that could not be written. The icon test needs no helper and
 * inspects the rendered pixmaps directly.
 */
#include "gui/ProgramInfo.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cstdio>

namespace {
// Runs answerInfoOption on the arguments (argument 0 included) into a temporary file and
// returns the status and what was written.
int answer(const QList<QByteArray> &args, QByteArray *text, std::FILE *out = nullptr)
{
    // The argv pointers point into these writable copies, so the list must stay alive and
    // unchanged until the call returns.
    QList<QByteArray> copies = args;
    QVector<char *> argv;
    for (QByteArray &a : copies)
        argv << a.data();
    // Ends the vector with a null pointer as main's argv does, which the count leaves out:
    // "Sorbentine --help" makes three entries and a count of 2.
    argv << nullptr;
    // A stream given by the caller stays the caller's: it is neither read back nor closed here,
    // and text is left untouched.
    std::FILE *file = out ? out : std::tmpfile();
    const int status = answerInfoOption(argv.size() - 1, argv.data(), "9.8", file);
    if (!out) {
        // Switching one stream from writing to reading needs a reposition, which also flushes what
        // is still buffered.
        std::rewind(file);
        char buffer[4096];
        const size_t n = std::fread(buffer, 1, sizeof buffer, file);
        *text = QByteArray(buffer, int(n));
        std::fclose(file);
    }
    return status;
}
} // namespace

class TestProgramInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void answers_data()
    {
        QTest::addColumn<QList<QByteArray>>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("firstLine");
        const QByteArray usage = "Usage: Sorbentine [-c|-config FILE] [-d DATADIR] [-br BATCHDIR] [-showA2B 0|1] "
                                 "[-e] [-b BATCHFILE] [-x]";
        const QByteArray version = "Sorbentine 9.8";
        QTest::newRow("help") << QList<QByteArray>{"Sorbentine", "--help"} << 0 << usage;
        QTest::newRow("version") << QList<QByteArray>{"Sorbentine", "--version"} << 0 << version;
        // "--help" stands where -b takes its BATCHFILE, and is still answered.
        QTest::newRow("help among options")
            << QList<QByteArray> {"Sorbentine", "-e", "-b", "--help", "-x"} << 0 << usage;
        QTest::newRow("the first of the two") << QList<QByteArray>{"Sorbentine", "--version", "--help"} << 0 << version;
        QTest::newRow("none") << QList<QByteArray>{"Sorbentine", "-e", "-b", "run.bat", "-x"} << -1 << QByteArray();
        QTest::newRow("no arguments") << QList<QByteArray>{"Sorbentine"} << -1 << QByteArray();
        // Argument 0 is the program's path, so even the text "--help" there is no option.
        QTest::newRow("program path not an option") << QList<QByteArray>{"--help"} << -1 << QByteArray();
        QTest::newRow("full text only") << QList<QByteArray> {"Sorbentine", "-help", "--vers", "--help=x"} << -1
                                        << QByteArray();
        QTest::newRow("case-sensitive") << QList<QByteArray>{"Sorbentine", "--HELP", "--Version"} << -1 << QByteArray();
    }
    void answers()
    {
        QFETCH(QList<QByteArray>, args);
        QFETCH(int, status);
        QFETCH(QByteArray, firstLine);
        QByteArray text;
        QCOMPARE(answer(args, &text), status);
        QCOMPARE(text.left(text.indexOf('\n')), firstLine);
    }

    void helpNamesTheOptionsAndTheGuide()
    {
        QByteArray text;
        QCOMPARE(answer({"Sorbentine", "--help"}, &text), 0);
        // The space in "-x " matters: the usage line has only "[-x]", so the match must come from
        // elsewhere in the help.
        for (const char *option : {"-c FILE", "-config FILE", "-d DATADIR", "-br BATCHDIR", "-showA2B 0|1",
                                   "-b BATCHFILE", "-x ", "-dbg", "-j ", "--help", "--version"})
            QVERIFY2(text.contains(option), option);
        QVERIFY(text.contains("  -e                     English interface (no translation)\n"));
        QVERIFY(text.contains("User's guide: the manual page Sorbentine(1)"));
        QVERIFY(text.contains("batch.md"));
    }

    // The help names the stack files, what the exit status of a "-x" run means and the thread
    // setting; the ".xsp" I0 spectrum only where the build reads it.
    void helpNamesStacksStatusAndThreads()
    {
        QByteArray text;
        QCOMPARE(answer({"Sorbentine", "--help"}, &text), 0);
        // One part spans a line break, so rewrapping the help text there fails this test.
        for (const char *part : {"\".h5\"", "\".hdf5\"", "\".nxs\"", "NXstxm", "Data Exchange", "\".hdr\"", "\".xim\"",
                                 "\".txrm\"", "multi-page TIFF", "0 it ran to its end with no failure",
                                 "1 a failure line was written", "2 the program\nended before the script did",
                                 "SORBENTINE_RUN_THREADS=N"})
            QVERIFY2(text.contains(part), part);
        // Checks both directions: a build with another value must not mention the format.
        QCOMPARE(text.contains("\".xsp\""), SORBENTINE_BUILD == 0);
        QVERIFY(!text.contains("%"));
    }

    void unwritableOutputFails()
    {
        // /dev/full opens normally but refuses the data with a "no space" error, which buffered
        // output may meet only when flushed. The status must therefore already reflect the flush,
        // before the stream is closed below.
        std::FILE *full = std::fopen("/dev/full", "w");
        if (!full)
            QSKIP("no /dev/full");
        QByteArray text;
        QCOMPARE(answer({"Sorbentine", "--help"}, &text, full), 1);
        std::fclose(full);
    }

    void iconHasTheHicolorSizes()
    {
        const QIcon icon = programIcon();
        const QList<QSize> sizes = icon.availableSizes();
        // Together with the loop, this count rules out additional sizes.
        QCOMPARE(sizes.size(), 6);
        for (const int size : {16, 32, 48, 64, 128, 256}) {
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
            const QImage image = icon.pixmap(QSize(size, size)).toImage();
            QCOMPARE(image.size(), QSize(size, size));
            // The dark rounded square with the orange edge line: opaque in the middle.
            QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
        }
    }
};

// Pixmaps need a GUI application object, which the guiless variant of this macro would not create.
QTEST_MAIN(TestProgramInfo)
#include "tst_programinfo.moc"
