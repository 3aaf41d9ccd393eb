#ifndef SORBENTINE_BENCHKIT_H
#define SORBENTINE_BENCHKIT_H

// Shared by the benchmarks that drive the main window: a stack loaded as the I1 panel loads it,
// the event loop run until the load has ended.

#include "image/LoadTiff.h"
#include "mainwindow/Body.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QStringList>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

// True when every file arrived in the I1 stack. The form is then set for one-pixel bins whose
// beam is their pixel count (no I0).
inline bool loadI1Stack(QApplication &app, Body &body, const QStringList &files)
{
    bool ended = false;
    QObject::connect(body.i1Loader, &LoadTiff::finishLoadFiles, &body, [&ended] { ended = true; });
    body.readI1Files(files, true);
    while (!ended)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    app.processEvents();
    body.UseI0->setChecked(false);
    body.HWidth->setText(QStringLiteral("0"));
    body.VWidth->setText(QStringLiteral("0"));
    if (body.i1Stack.size() == files.size())
        return true;
    std::fprintf(stderr, "%d of %d images loaded\n", int(body.i1Stack.size()), int(files.size()));
    return false;
}

// Median seconds of `runs` passes started by start() (a 2D run of the body), each until it ends.
template<class Start>
double medianRunSeconds(QApplication &app, Body &body, int runs, Start start)
{
    std::vector<double> t;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        start();
        while (body.running)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        t.push_back(timer.nsecsElapsed() * 1e-9);
    }
    std::sort(t.begin(), t.end());
    const size_t n = t.size();
    return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
}

#endif
