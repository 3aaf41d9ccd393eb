// Filling the store in this build: the first value given for a key stays, later ones only
// reach the history; the configuration file knows no INCLUDE, such a line is a parameter
// like any other.
#include "app/ParamStore.h"

#include <QFile>

void ParamStore::add(const QString &key, const QString &value, const QString &rest, const QString &comment)
{
    const QString upper = key.toUpper();
    if (keyAt(key) < 0)
        appendKey(key, value, rest, comment);
    if (upperKeyAt(upper) < 0)
        appendUpperKey(upper, value, rest, comment);
    appendHistory(key, upper, value, rest, comment);
}

void ParamStore::readConfigFile(const QString &fileName)
{
    QFile f(fileName);
    if (!openConfigFile(f, false))
        return;
    forEachConfigLine(
        f, [this](const QString &key, const QString &value, const QString &rest) { add(key, value, rest, QString()); });
}
