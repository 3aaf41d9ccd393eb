// Filling the store in this build: the first value given for a key stays, later ones only
// reach the history; the configuration file knows no INCLUDE, such a line is a parameter
// like any other.
#include "app/ParamStore.h"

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
    QTextStream in(&f);
    in.setCodec("System");
    while (!in.atEnd()) {
        QString key, value, rest;
        if (configLineItems(in.readLine(), key, value, rest))
            add(key, value, rest, QString());
    }
    f.close();
}
