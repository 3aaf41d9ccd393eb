// Filling the store: one parameter at a time, and the configuration file with its INCLUDE
// lines; a later value of a key replaces an earlier one.
#include "app/ParamStore.h"
#include "app/Log.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

void ParamStore::add(const QString &key, const QString &value, const QString &rest, const QString &comment)
{
    const QString upper = key.toUpper();
    const int i = keys.indexOf(key);
    if (i >= 0) {
        values[i] = value;
        rests[i] = rest;
    } else {
        keys << key;
        values << value;
        rests << rest;
        comments << comment;
    }
    const int j = upperKeys.indexOf(upper);
    if (j >= 0) {
        upperValues[j] = value;
        upperRests[j] = rest;
    } else {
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
    qDebug() << "Reading Cfg: " << fileName;
    // A name with a NUL byte opens the file named by its part before the NUL, yet each such
    // name has a canonical path of its own: the cycle check would not know the file again.
    if (fileName.contains(QChar(0))) {
        qDebug() << "Can't open config file : " << fileName;
        return;
    }
    // An INCLUDE chain that comes back to a file still being read would never end.
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    if (!canonical.isEmpty() && openFiles.contains(canonical)) {
        logFailure() << "INCLUDE cycle, file is already being read : " << fileName;
        return;
    }
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        reportUnopened(fileName, !openFiles.isEmpty());
        return;
    }
    openFiles << canonical;
    QTextStream in(&f);
    in.setCodec("System");
    while (!in.atEnd()) {
        QString key, value, rest;
        if (!configLineItems(in.readLine(), key, value, rest))
            continue;
        if (key.toUpper() == QLatin1String("INCLUDE"))
            readConfigFile(value);
        else
            add(key, value, rest, QString());
    }
    openFiles.removeLast();
    f.close();
}
