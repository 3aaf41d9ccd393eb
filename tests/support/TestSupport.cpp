#include "support/TestSupport.h"

#include "app/Globals.h"
#include "app/ParamStore.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QVector>
#include <QStandardPaths>
#include <QTimer>

void initTestGlobals()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QStandardPaths::setTestModeEnabled(true);
    initGlobals();
    initSorbentineResources();
}

void rejectModalDialogs()
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        if (auto *w = QApplication::activeModalWidget()) {
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        }
    });
    timer->start(50);
}

bool writeTestFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool writeLongLineFile(const QString &path, const QByteArray &head, qint64 length)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(head) == head.size() && f.resize(head.size() + length);
}

void parseTestArgs(ParamStore &store, const QList<QByteArray> &args)
{
    QList<QByteArray> copy = args;
    QVector<char *> argv;
    for (QByteArray &a : copy)
        argv << a.data();
    store.parseArgs(argv.size(), argv.data());
}
