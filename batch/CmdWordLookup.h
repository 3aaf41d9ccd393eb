#ifndef SORBENTINE_CMDWORDLOOKUP_H
#define SORBENTINE_CMDWORDLOOKUP_H

#include "batch/CmdLine.h"

// The code of the first entry of table whose word equals cmd ignoring case; none when there is
// no such entry or cmd is empty.
int lookupWord(const QVector<CmdWord> &table, const QString &cmd, int none);

// Fills ctlWordTable with the control words, codes 0 to 5.
void fillCtlWordTable();

// Appends the words that only the current build has (batch/CmdWordsCurrent.cpp; the earlier
// builds append none).
void appendCurrentBuildWords();

#endif
