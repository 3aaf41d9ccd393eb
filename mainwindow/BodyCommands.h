#ifndef SORBENTINE_BODYCOMMANDS_H
#define SORBENTINE_BODYCOMMANDS_H

// The batch executor's table: one handler per command code, grouped by the workflow it
// drives (one BodyCommands<Group>.cpp per group). Private to mainwindow/.

#include "batch/BatchAnswers.h"
#include "batch/CmdLine.h"

#include <QString>
#include <QVector>

class Body;
struct WindowParts;

namespace BatchCommands {

using Answer = BatchAnswers::Answer;

// A handler drives the window's parts, and calls the window itself for what it does as a whole.
using Handler = Answer (*)(Body &body, const WindowParts &parts, const CmdLine &cmd);

struct Entry
{
    int code;
    Handler run;
};

// Argument conversions of every command.
int toInt(const QString &a);       // decimal integer, 0 when no number
double toReal(const QString &a);   // floating point, 0 when no number
bool isOn(const QString &a);       // on exactly for the integer 1

// Carries out a line through the table (a word that is no command is reported) and says when
// it is answered.
Answer carryOut(Body &body, const CmdLine &cmd);

// The groups.
const QVector<Entry> &fileCommands();    // stacks, loaders and energies
const QVector<Entry> &displayCommands(); // view, spectrum, colour scale, suggestion, quit
const QVector<Entry> &analyzerCommands(); // analysis panel and the 2D runs
const QVector<Entry> &calibCommands();    // calibration and the energy-shift map
const QVector<Entry> &exportCommands();   // export and the save panel
const QVector<Entry> &phaseCommands();    // the phase analysis (Sorbentine only)
const QVector<Entry> &edgeCommands(); // the edge and white-line maps (Sorbentine only)

} // namespace BatchCommands

#endif
