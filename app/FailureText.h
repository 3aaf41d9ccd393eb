#ifndef SORBENTINE_FAILURETEXT_H
#define SORBENTINE_FAILURETEXT_H

#include <QDebug>
#include <QString>

// The text of the failure line that logFailure().noquote() << items... writes (app/Log.h), for
// a reader that hands its failure to its caller, which writes it with logFailure(text): the
// line then reads exactly as the streamed items did.
template<typename... T> QString failureText(const T &...items)
{
    QString text;
    {
        QDebug dbg(&text);
        dbg.noquote();
        ((dbg << items), ...);
    }
    // The debug stream leaves a blank after the last item, which the line drops.
    if (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

#endif
