#ifndef SORBENTINE_GLOBALS_H
#define SORBENTINE_GLOBALS_H

#include <QString>

extern QString DataRoot;
extern QString BatchRoot;
extern bool ShowAnalyzer2Button;
extern bool DebugFlag;

// The defaults of the values above; first thing in main, which then builds the colour and
// word tables.
void initGlobals();

// Registers the built-in resources (edge table, translation) of the static library.
void initSorbentineResources();

#endif
