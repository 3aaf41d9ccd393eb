#ifndef SORBENTINE_PROGRAMINFO_H
#define SORBENTINE_PROGRAMINFO_H

#include <QIcon>

#include <cstdio>

// The program's name as installed: "Sorbentine", "SorbentineC" or "SorbentineD" by build.
const char *programName();

// Answers "--help" and "--version" before anything else of the program starts, so that both
// work without a display: the first of the two on the command line (argument 0 aside) prints
// the usage or the version to `out`. Returns the exit status, 0, or 1 when the text could not
// be written (with a line on stderr); -1 when the command line holds neither, and the program
// goes on.
int answerInfoOption(int argc, char *argv[], const char *version, std::FILE *out = stdout);

// The window icon, in the hicolor sizes 16 to 256 of the installed icons, from the resources
// (initSorbentineResources first).
QIcon programIcon();

#endif
