#include "app/ParamStore.h"

#include "app/TextUtils.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

ParamStore paramStore;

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

void ParamStore::parseArgs(int argc, char **argv)
{
    int i = 0;
    while (i < argc) {
        const QString arg = QString::fromUtf8(argv[i]);
        if (!arg.startsWith(QLatin1Char('-'))) {
            ++i;
            continue;
        }
        QStringList collected;
        int j = i + 1;
        while (j < argc) {
            const QString next = QString::fromUtf8(argv[j]);
            if (next.startsWith(QLatin1Char('-')))
                break;
            collected << next;
            ++j;
        }
        const QString value = collected.isEmpty() ? QString() : collected.first();
        add(arg, value, collected.join(QLatin1Char(' ')), QString());
        i = j;
    }
}

void ParamStore::readConfigFile(const QString &fileName)
{
    qDebug() << "Reading Cfg: " << fileName;
    // An INCLUDE chain that comes back to a file still being read would never end.
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    if (!canonical.isEmpty() && openFiles.contains(canonical)) {
        qDebug() << "INCLUDE cycle, file is already being read : " << fileName;
        return;
    }
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "Can't open config file : " << fileName;
        return;
    }
    openFiles << canonical;
    QTextStream in(&f);
    in.setCodec("System");
    while (!in.atEnd()) {
        const QString line = withoutComment(in.readLine());
        if (isBlankLine(line))
            continue;
        QString key;
        QString value;
        const QString rest = takeItem(line, key);
        takeItem(rest, value);
        if (key.toUpper() == QLatin1String("INCLUDE"))
            readConfigFile(value);
        else
            add(key, value, rest, QString());
    }
    openFiles.removeLast();
    f.close();
}

bool ParamStore::contains(const QString &key) const
{
    return keys.contains(key);
}

QString ParamStore::value(const QString &key, const QString &defaultValue)
{
    const int i = keys.indexOf(key);
    if (i < 0)
        return defaultValue;
    // Mark the newest addition of this key, the one whose value is current.
    const int h = histKeys.lastIndexOf(key);
    if (h >= 0)
        used[h] = true;
    return values.at(i);
}

QStringList ParamStore::valuesOf(const QString &key, const QStringList &keyList, const QStringList &second)
{
    QStringList result;
    for (int i = 0; i < keyList.size() && i < second.size(); ++i) {
        if (keyList.at(i) != key)
            continue;
        if (i < used.size())
            used[i] = true;
        result << second.at(i);
    }
    return result;
}
