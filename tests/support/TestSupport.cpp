/*
 * Prepares GUI tests with one-time globals, a scoped application font and a timer that dismisses
 * modal dialogs.
 */
#include "support/TestSupport.h"

#include "batch/CmdLine.h"
#include "support/CoreTestSupport.h"
#include "widgets/ColorTables.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

void initTestGlobals()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    initCoreTestGlobals();
    buildColorTables();
    initBatchWords();
}

DesktopFont::DesktopFont()
    : saved(QApplication::font())
{
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
}

DesktopFont::~DesktopFont()
{
    // Nested guards must end in reverse order, as each restores the font it found.
    QApplication::setFont(saved);
}

void rejectModalDialogs()
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        // Runs from the dialog's own event loop; one closes per tick, so two nested take about 100
        // ms.
        if (auto *w = QApplication::activeModalWidget()) {
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        }
    });
    timer->start(50);
}
