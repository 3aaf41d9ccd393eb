/*
 * Sets up the core library for tests without a display and provides small tools for files,
 * arguments, messages and busy threads. Several helpers change state of the whole process, such as
 * the message handler, the file size limit or the installed translator, and put it back when their
 * object is destroyed. Captured messages are kept in one list shared by the file, which each new
 * CapturedMessages clears.
 */
#include "support/CoreTestSupport.h"

#include "app/Globals.h"
#include "app/ParamStore.h"
#include "app/Startup.h"
#include "image/TiffData.h"

#include <QCoreApplication>
#include <QFile>
#include <QSemaphore>
#include <QStandardPaths>
#include <QVector>
#include <QtTest>

#include <csignal>

void initCoreTestGlobals()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Has to precede initGlobals, so that settings looked up there already resolve to the test
    // location.
    QStandardPaths::setTestModeEnabled(true);
    initGlobals();
    initSorbentineResources();
}

void installBufferOnlyDisplayPainter()
{
    TiffData::DisplayPainter painter;
    painter.paint = [](TiffData &d) { d.displayBufferFor(TiffData::displayImageBytes(d.format, d.width, d.height)); };
    TiffData::setDisplayPainter(painter);
}

void addLanguageRows()
{
    QTest::addColumn<bool>("japanese");
    QTest::newRow("English") << false;
    QTest::newRow("Japanese") << true;
}

Language::Language(bool japanese)
    : wanted(japanese)
{
    if (japanese)
        loaded = installTranslation(translator);
}

void Language::leave()
{
    // Only a catalogue that was loaded is removed. The flags are cleared afterwards, so the
    // destructor can call this again without effect.
    if (loaded)
        QCoreApplication::removeTranslator(&translator);
    loaded = false;
    wanted = false;
}

bool writeTestFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool writeLongLineFile(const QString &path, const QByteArray &head, qint64 length)
{
    QFile f(path);
    // Growing the file with resize fills it with zero bytes, which a reader sees as one line
    // without an end.
    return f.open(QIODevice::WriteOnly) && f.write(head) == head.size() && f.resize(head.size() + length);
}

void parseTestArgs(ParamStore &store, const QList<QByteArray> &args)
{
    // The pointers in argv lead into these copies, which therefore have to outlive the call; the
    // caller's arguments stay unchanged even if the parser writes to them.
    QList<QByteArray> copy = args;
    QVector<char *> argv;
    for (QByteArray &a : copy)
        argv << a.data();
    store.parseArgs(argv.size(), argv.data());
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    getrlimit(RLIMIT_FSIZE, &saved);
    // Ignored before the limit is lowered, since the signal's default action ends the process.
    savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    // Only the soft limit is lowered; with the hard limit untouched, the destructor can raise it
    // again without privileges.
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
}

namespace {
QStringList captured;
QtMessageHandler previousHandler = nullptr;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    captured << message;
}
} // namespace

CapturedMessages::CapturedMessages()
{
    captured.clear();
    previousHandler = qInstallMessageHandler(capture);
}

CapturedMessages::~CapturedMessages()
{
    qInstallMessageHandler(previousHandler);
}

QStringList CapturedMessages::lines() const
{
    return captured;
}

QStringList CapturedMessages::startingWith(const QString &text) const
{
    QStringList out;
    for (const QString &line : captured) {
        if (line.startsWith(text))
            out << line;
    }
    return out;
}

QByteArray readTestFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QByteArray numberedKeysConfig(int n, const QByteArray &tail)
{
    QByteArray text;
    for (int i = 0; i < n; ++i)
        text += "Key" + QByteArray::number(i) + " v" + QByteArray::number(i) + "\n";
    return text + tail;
}

bool holdThreadOf(QObject *target, int holdMs)
{
    // Left to the process: the thread may still hold them when the process ends.
    auto *never = new QSemaphore;
    auto *started = new QSemaphore;
    QMetaObject::invokeMethod(
        target,
        [never, started, holdMs] {
            started->release();
            // Nothing releases this semaphore, so the wait lasts the full holdMs and blocks the
            // thread's event loop.
            never->tryAcquire(1, holdMs);
        },
        Qt::QueuedConnection);
    // The lambda runs only when the target's event loop reaches it, so success means the thread is
    // already held.
    return started->tryAcquire(1, 20000);
}
