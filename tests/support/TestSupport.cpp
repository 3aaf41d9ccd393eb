#include "support/TestSupport.h"

#include "app/Globals.h"

#include <QApplication>
#include <QDialog>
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
