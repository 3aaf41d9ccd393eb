// The batch command executor: the table from code to handler and the words it does not know
// (when a line is answered is BatchAnswers').
#include "mainwindow/Body.h"

#include "mainwindow/BodyCommands.h"
#include "panels/BatchCtrl.h"

#include <QDebug>

#include <array>

namespace BatchCommands {

int toInt(const QString &a)
{
    return a.toInt();
}

double toReal(const QString &a)
{
    return a.toDouble();
}

bool isOn(const QString &a)
{
    return a.toInt() == 1;
}

namespace {

// Neither a command nor a control word: reported with the line as written.
Answer unknownWord(Body &, const WindowParts &parts, const CmdLine &cmd)
{
    CmdLine word;
    word.parse(cmd.cmd);
    if (!word.isCtlWord())
        parts.batchCtrl->showCmdErr(cmd);
    return Answer::Now;
}

using Table = std::array<Handler, CmdCodeCount>;

Table buildTable()
{
    Table t;
    t.fill(&unknownWord);
    t[NotCmdWord] = &unknownWord;
    for (const QVector<Entry> *group : {&fileCommands(), &displayCommands(), &analyzerCommands(), &calibCommands(),
                                        &exportCommands(), &phaseCommands(), &edgeCommands()}) {
        for (const Entry &e : *group)
            t[e.code] = e.run;
    }
    return t;
}

} // namespace

Answer carryOut(Body &body, const CmdLine &cmd)
{
    static const Table table = buildTable();
    CmdLine word;
    word.parse(cmd.cmd);
    // A build with fewer words gives its own "no command" code, which can be a code another
    // build uses for a command: such a word is unknown whatever its code.
    const Handler run = word.isCmdWord() ? table[cmdWordCode(word)] : &unknownWord;
    return run(body, body.parts(), cmd);
}

} // namespace BatchCommands

void Body::execCmdSlot(CmdLine cmd, bool inRem)
{
    batch.execute(cmd, inRem);
}
