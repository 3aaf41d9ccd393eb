#ifndef SORBENTINE_E2ERUN_H
#define SORBENTINE_E2ERUN_H

// Starts the real program headless in a folder with a batch script, as a user would:
// "Sorbentine -e -b run.bat -x". SORBENTINE_PROGRAM is defined for every end-to-end test.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the program in dir with these arguments (and "-e" before them). The program's exit code;
// -1 when it did not end within timeoutMs, -3 when it crashed. Its standard error goes to *err
// when asked.
inline int runProgram(const QString &dir, const QStringList &args, QByteArray *err = nullptr, int timeoutMs = 300000)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SORBENTINE_PROGRAM), QStringList {QStringLiteral("-e")} + args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

// The program's exit code on this script ("-b run.bat -x"), as runProgram gives it; -2 when the
// script could not be written.
inline int runScript(const QString &dir, const QString &script, QByteArray *err = nullptr, int timeoutMs = 300000)
{
    QFile f(dir + QStringLiteral("/run.bat"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return -2;
    f.write(script.toUtf8());
    f.close();
    return runProgram(dir, {QStringLiteral("-b"), f.fileName(), QStringLiteral("-x")}, err, timeoutMs);
}

#endif
