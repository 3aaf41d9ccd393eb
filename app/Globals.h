#ifndef SORBENTINE_GLOBALS_H
#define SORBENTINE_GLOBALS_H

#include <QString>

extern QString DataRoot;
extern QString BatchRoot;
extern bool ShowAnalyzer2Button;
extern bool DebugFlag;

// Process-wide defaults, colour tables and batch word tables; once, first thing in main.
void initGlobals();

// Registers the built-in resources (edge table, translation) of the static library.
void initSorbentineResources();

#endif
