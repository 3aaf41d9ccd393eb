// What the passes that hold the batch share (the holding itself is BatchAnswers'): the line a
// pass writes at the start of a row.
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
