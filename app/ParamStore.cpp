#include "app/ParamStore.h"

#include "app/Log.h"
#include "app/TextUtils.h"

#include <QFileInfo>

ParamStore paramStore;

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

bool ParamStore::configLineItems(const QString &line, QString &key, QString &value, QString &rest)
{
    const QString text = withoutComment(line);
    if (isBlankLine(text))
        return false;
    rest = takeItem(text, key);
    takeItem(rest, value);
    return true;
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

void ParamStore::reportUnopened(const QString &fileName, bool included)
{
    if (!included && fileName == QLatin1String("config.cfg") && !QFileInfo::exists(fileName))
        qDebug() << "Can't open config file : " << fileName;
    else
        logFailure() << "Can't open config file : " << fileName;
}
