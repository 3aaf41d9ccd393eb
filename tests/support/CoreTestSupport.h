#ifndef SORBENTINE_CORETESTSUPPORT_H
#define SORBENTINE_CORETESTSUPPORT_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QtGlobal>

#include <sys/resource.h>

class ParamStore;
class QObject;

// For the tests of the core library, which run without a display: the program's defaults and
// its built-in resources (edge table, Victoreen table), once, with settings in the test location.
void initCoreTestGlobals();

// Relative closeness for floating point checks.
inline bool nearlyEqual(double a, double b, double rel = 1e-9)
{
    return qAbs(a - b) <= rel * qMax(1.0, qAbs(b));
}

// For the tests of the core, which have no display layer: a display painter that makes only the
// buffer a shown record's display image needs (no picture over it), so that a check that a
// record was not shown (no displayBuffer) can fail without the GUI. Hand it in before any loader
// runs.
void installBufferOnlyDisplayPainter();

// The rows "English" and "Japanese" of a bool column "japanese", for checks in both languages.
void addLanguageRows();

// Installs the program's Japanese catalogue when `japanese` (ok() tells whether it loaded),
// until leave() or the end of its life: widgets built meanwhile speak Japanese.
class Language
{
public:
    explicit Language(bool japanese);
    ~Language() { leave(); }
    Language(const Language &) = delete;
    Language &operator=(const Language &) = delete;
    bool ok() const { return loaded || !wanted; }
    void leave();

private:
    QTranslator translator;
    bool wanted = false;
    bool loaded = false;
};

// Writes a small fixture file; false when it cannot be written.
bool writeTestFile(const QString &path, const QByteArray &bytes);

// Writes `head`, then one line of `length` NUL characters (a sparse file: nothing is written
// for them), so that a reader meets a line longer than its cap without a large fixture.
bool writeLongLineFile(const QString &path, const QByteArray &head, qint64 length);

// Keeps the thread of `target` busy for holdMs, longer than anything waits for it; returns once
// the thread is held (false when it did not start within 20 s).
bool holdThreadOf(QObject *target, int holdMs = 30000);

// A configuration of n keys, "Key0 v0" to "Key<n-1> v<n-1>", one a line, then `tail`.
QByteArray numberedKeysConfig(int n, const QByteArray &tail);

// Hands the arguments to ParamStore::parseArgs as a real argument vector.
void parseTestArgs(ParamStore &store, const QList<QByteArray> &args);

// While alive, no file of this process can grow past the given number of bytes: a write beyond
// it fails part way (EFBIG), as on a full disk, whatever the file system and also for root.
// The signal such a write raises is ignored meanwhile. Keep it around the write under test only.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved {};
    void (*savedHandler)(int) = nullptr;
};

// While alive, collects every message of the Qt message handlers instead of printing it.
class CapturedMessages
{
public:
    CapturedMessages();
    ~CapturedMessages();
    CapturedMessages(const CapturedMessages &) = delete;
    CapturedMessages &operator=(const CapturedMessages &) = delete;

    QStringList lines() const;
    // The messages that begin with the text.
    QStringList startingWith(const QString &text) const;
};

// The bytes of a file; empty when it cannot be read.
QByteArray readTestFile(const QString &path);

#endif
