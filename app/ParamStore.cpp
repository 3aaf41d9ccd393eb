/*
 * Splits command-line arguments and configuration lines into a key, a value and the text after the
 * key, and keeps them in parallel lists with hash indexes beside them. parseArgs hands its options
 * to add. A configuration file is read twice: openConfigFile checks it whole, then
 * forEachConfigLine passes its keyed lines to a callback. The append methods grow the lists and
 * their index together, and value and valuesOf mark history entries as used.
 */
#include "app/ParamStore.h"

#include "app/InputFile.h"
#include "app/LineReader.h"
#include "app/Log.h"
#include "app/TextUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

ParamStore paramStore;

// An option takes the arguments after it up to the next one that starts with a dash, so a negative
// number opens an option of its own. From "-size 3 4 -v" come the key "-size" with value "3" and
// rest "3 4", then "-v" with both empty.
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
    // What this call returns is dropped, so rest still begins with the value, as it does for the
    // command line.
    takeItem(rest, value);
    return true;
}

void ParamStore::appendKey(const QString &key, const QString &value, const QString &rest, const QString &comment)
{
    // Taken before the list grows, so the size is the index the new entry gets: with three keys
    // stored, 3.
    keyIndex.insert(key, keys.size());
    keys << key;
    values << value;
    rests << rest;
    comments << comment;
}

void ParamStore::appendUpperKey(const QString &upper, const QString &value, const QString &rest, const QString &comment)
{
    upperKeyIndex.insert(upper, upperKeys.size());
    upperKeys << upper;
    upperValues << value;
    upperRests << rest;
    upperComments << comment;
}

void ParamStore::appendHistory(const QString &key, const QString &upper, const QString &value, const QString &rest,
                               const QString &comment)
{
    // insert replaces an older entry, so a key given twice points at its later addition.
    newestAddition.insert(key, histKeys.size());
    histKeys << key;
    histUpperKeys << upper;
    histValues << value;
    histRests << rest;
    histComments << comment;
    used << false;
}

bool ParamStore::contains(const QString &key) const
{
    return keyAt(key) >= 0;
}

QString ParamStore::value(const QString &key, const QString &defaultValue)
{
    const int i = keyAt(key);
    if (i < 0)
        return defaultValue;
    // Mark the newest addition of this key, the one whose value is current.
    const int h = newestAddition.value(key, -1);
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
        // used runs parallel to the history lists, so the mark belongs to this entry when keyList
        // is one of them.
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

bool ParamStore::openConfigFile(QFile &f, bool included)
{
    const QString fileName = f.fileName();
    if (!openInputFile(f, QIODevice::Text)) {
        reportUnopened(fileName, included);
        return false;
    }
    if (f.size() > maxTextFileBytes) {
        logFailure().noquote() << tooLargeMessage(fileName);
        return false;
    }
    // Every line is checked first: a file with a line too long to read adds nothing.
    {
        QTextStream in(&f);
        in.setCodec("System");
        QString line;
        while (!in.atEnd()) {
            if (!readCappedLine(in, line)) {
                logFailure().noquote() << longLineMessage(fileName);
                return false;
            }
        }
    }
    // The check has read the device to its end; without rewinding, the second reading would find
    // no lines.
    return f.seek(0);
}

void ParamStore::forEachConfigLine(
    QFile &f, const std::function<void(const QString &key, const QString &value, const QString &rest)> &take)
{
    QTextStream in(&f);
    in.setCodec("System");
    QString line;
    while (!in.atEnd() && readCappedLine(in, line)) {
        QString key, value, rest;
        // The callback runs while f is still being read, so what an INCLUDE adds comes before the
        // lines that follow it.
        if (configLineItems(line, key, value, rest))
            take(key, value, rest);
    }
}
