#ifndef SORBENTINE_BODYFORM_H
#define SORBENTINE_BODYFORM_H

// The main window's form as the tests and benchmarks see it: a widget by its object name.

#include "mainwindow/Body.h"

#include <QString>
#include <QWidget>
#include <QtGlobal>

// The widget named `name` of the main window's own form (not one of the windows it opens);
// a name the form lacks ends the program, naming it.
template<class W>
W *formWidget(const Body &body, const char *name)
{
    const QList<W *> found = body.findChildren<W *>(QLatin1String(name));
    for (W *w : found) {
        if (w->window() == static_cast<const QWidget *>(&body))
            return w;
    }
    qFatal("The main window's form has no widget %s", name);
}

#endif
