#ifndef SORBENTINE_TESTSUPPORT_H
#define SORBENTINE_TESTSUPPORT_H

#include "support/CoreTestSupport.h"

#include <QFont>

// Shared by the test executables of the GUI: the core's globals and resources (CoreTestSupport.h
// holds the helpers that need no GUI), the colour tables and the batch words, and a guard that
// closes any modal dialog a test would otherwise block on.
void initTestGlobals();

// Rejects every modal dialog that stays open, polling every 50 ms, for the life of the process.
void rejectModalDialogs();

// While it lives, the application font is the one a Linux desktop session gives ("Sans Serif",
// 9 pt), so that sizes measured here are those on screen: the offscreen platform's own font is
// 12 pt, a third larger. Widgets built while it lives take it.
class DesktopFont
{
public:
    DesktopFont();
    ~DesktopFont();
    DesktopFont(const DesktopFont &) = delete;
    DesktopFont &operator=(const DesktopFont &) = delete;

private:
    QFont saved;
};

#endif
