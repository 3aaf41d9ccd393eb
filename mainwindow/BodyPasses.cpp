// The passes that hold the batch while they run on the run engine: a batch line that arrives
// meanwhile waits for the pass, and the line that started a pass can be answered when it
// completes.
#include "mainwindow/Body.h"

#include <QDebug>

QString Body::rowDebugLine(const char *label, double value)
{
    QString text;
    QDebug(&text) << label << value;
    // QDebug ends every item with a blank; the message handler is given the line without it.
    if (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

bool Body::holdBatchLine(const CmdLine &cmd, bool inRem)
{
    if (!holdingBatch)
        return false;
    heldBatchLines.append(qMakePair(cmd, inRem));
    return true;
}

bool Body::answerAtPassEnd()
{
    if (!holdingBatch || !runEngine.isActive())
        return false;
    passAnswerPending = true;
    passAnswerLine = batchLine;
    return true;
}

void Body::holdingPassEnded(bool completed)
{
    holdingBatch = false;
    const bool answer = completed && passAnswerPending;
    passAnswerPending = false;
    if (answer)
        answerBatch(passAnswerLine);
    if (heldBatchLines.isEmpty())
        return;
    // The lines come in after the pass, from the event loop, as they did behind a pass that
    // held the GUI thread.
    const QVector<QPair<CmdLine, bool>> lines = std::move(heldBatchLines);
    heldBatchLines.clear();
    QMetaObject::invokeMethod(
        this,
        [this, lines] {
            for (const QPair<CmdLine, bool> &l : lines)
                execCmdSlot(l.first, l.second);
        },
        Qt::QueuedConnection);
}
