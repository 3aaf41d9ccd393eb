#ifndef SORBENTINE_TESTS_JOBSRUN_H
#define SORBENTINE_TESTS_JOBSRUN_H

// What the runner's tests share: starting sorbentine-jobs and reading a run's folder.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace JobsRun {

struct Result
{
    int status = -1;
    QString out, err;
};

inline Result run(const QStringList &args, int timeoutMs = 120000, const QString &cwd = QString(),
                  const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SORBENTINE_JOBS), args);
    Result r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not end");
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void write(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

inline QJsonObject status(const QString &dir, const QString &name)
{
    return QJsonDocument::fromJson(readAll(dir + QLatin1Char('/') + name + QStringLiteral("/status.json"))).object();
}

// The summary's rows as name -> status, and the names in order.
inline QStringList summaryColumn(const QString &dir, int column)
{
    QStringList values;
    const QList<QByteArray> lines = readAll(dir + QStringLiteral("/summary.tsv")).split('\n');
    for (int k = 1; k < lines.size(); ++k)
        if (!lines.at(k).isEmpty())
            values << QString::fromUtf8(lines.at(k).split('\t').value(column));
    return values;
}

// A template that starts the program on nothing: a quick task that ends with 0.
inline QByteArray quickScript()
{
    return "# ${NAME}: ${STACK}\nquit\n";
}

// A task that never ends by itself: a loop of a billion turns.
inline QByteArray hangingScript()
{
    return "# ${STACK}\n:for spin @i@ 1 999999999\n# turn @i@\n:next spin\nquit\n";
}

// Processes a test started, ended by their process ids when the test ends, also when it fails;
// a process id is used again once its process has gone, so each is ended only while its
// start time is the one it had.
class Reaper
{
public:
    void add(qint64 pid) { pids.append({pid, startTime(pid)}); }
    ~Reaper()
    {
        for (const auto &p : pids)
            if (p.first > 0 && !p.second.isEmpty() && startTime(p.first) == p.second)
                ::kill(pid_t(p.first), SIGKILL);
    }

private:
    // Field 22 of /proc/PID/stat: the process's start, in clock ticks since boot.
    static QByteArray startTime(qint64 pid)
    {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray stat = f.readAll();
        const int close = stat.lastIndexOf(')');
        return close < 0 ? QByteArray() : stat.mid(close + 2).split(' ').value(19);
    }

    QList<QPair<qint64, QByteArray>> pids;
};

} // namespace JobsRun

#endif
