// Filling the store in this build: the first value given for a key stays, later ones only
// reach the history; the configuration file knows no INCLUDE, such a line is a parameter
// like any other.
#include "app/ParamStore.h"

#include "app/LineReader.h"
#include "app/Log.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

void ParamStore::add(const QString &key, const QString &value, const QString &rest, const QString &comment)
{
    const QString upper = key.toUpper();
    if (!keys.contains(key)) {
        keys << key;
        values << value;
        rests << rest;
        comments << comment;
    }
    if (!upperKeys.contains(upper)) {
        upperKeys << upper;
        upperValues << value;
        upperRests << rest;
        upperComments << comment;
    }
    histKeys << key;
    histUpperKeys << upper;
    histValues << value;
    histRests << rest;
    histComments << comment;
    used << false;
}

void ParamStore::readConfigFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        reportUnopened(fileName, false);
        return;
    }
    // All lines first: a file with a line too long to read adds nothing.
    QStringList lines;
    QTextStream in(&f);
    in.setCodec("System");
    if (!readCappedLines(in, lines)) {
        logFailure().noquote() << longLineMessage(fileName);
        return;
    }
    f.close();
    for (const QString &text : qAsConst(lines)) {
        QString key, value, rest;
        if (configLineItems(text, key, value, rest))
            add(key, value, rest, QString());
    }
}
