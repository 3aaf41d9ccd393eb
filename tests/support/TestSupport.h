#ifndef SORBENTINE_TESTSUPPORT_H
#define SORBENTINE_TESTSUPPORT_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class ParamStore;

// Shared by the test executables: the library's globals and resources, and a guard that
// closes any modal dialog a test would otherwise block on.
void initTestGlobals();

// Rejects every modal dialog that stays open, polling every 50 ms, for the life of the process.
void rejectModalDialogs();

// Writes a small fixture file; false when it cannot be written.
bool writeTestFile(const QString &path, const QByteArray &bytes);

// Writes `head`, then one line of `length` NUL characters (a sparse file: nothing is written
// for them), so that a reader meets a line longer than its cap without a large fixture.
bool writeLongLineFile(const QString &path, const QByteArray &head, qint64 length);

// Hands the arguments to ParamStore::parseArgs as a real argument vector.
void parseTestArgs(ParamStore &store, const QList<QByteArray> &args);

// Relative closeness for floating point checks.
inline bool nearlyEqual(double a, double b, double rel = 1e-9)
{
    return qAbs(a - b) <= rel * qMax(1.0, qAbs(b));
}

#endif
