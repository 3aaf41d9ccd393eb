#ifndef SORBENTINE_PARAMSTORE_H
#define SORBENTINE_PARAMSTORE_H

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <functional>

class QFile;

// Start-up parameters from the command line and the configuration files, in one key space.
class ParamStore
{
public:
    QStringList keys;
    QStringList values;
    QStringList rests;
    QStringList comments;
    QStringList upperKeys;
    QStringList upperValues;
    QStringList upperRests;
    QStringList upperComments;
    QStringList histKeys;
    QStringList histUpperKeys;
    QStringList histValues;
    QStringList histRests;
    QStringList histComments;
    QVector<bool> used;

    void add(const QString &key, const QString &value, const QString &rest, const QString &comment);
    void parseArgs(int argc, char **argv);
    void readConfigFile(const QString &fileName);
    bool contains(const QString &key) const;
    QString value(const QString &key, const QString &defaultValue = QString());
    QStringList valuesOf(const QString &key, const QStringList &keyList, const QStringList &second);

private:
    // The key, the value and the text after the key of one configuration line, its comment cut
    // off; false for a line with nothing left.
    static bool configLineItems(const QString &line, QString &key, QString &value, QString &rest);
    // "Can't open config file : " with the name; a failure the user sees, except for a missing
    // default "config.cfg" at the top, since the configuration is optional.
    static void reportUnopened(const QString &fileName, bool included);
    // Opens the configuration file f names and checks it whole before anything is added: a
    // regular file of at most maxTextFileBytes, with no line longer than maxLineLength. False,
    // the file reported by name, when it is refused or cannot be opened.
    static bool openConfigFile(QFile &f, bool included);
    // The key, value and rest of every line of f that holds a key, in file order; blank and
    // comment lines are passed over without being kept.
    static void
    forEachConfigLine(QFile &f,
                      const std::function<void(const QString &key, const QString &value, const QString &rest)> &take);
    // The index of a key in keys, of an upper-case key in upperKeys; -1 when absent.
    int keyAt(const QString &key) const { return keyIndex.value(key, -1); }
    int upperKeyAt(const QString &upper) const { return upperKeyIndex.value(upper, -1); }
    void appendKey(const QString &key, const QString &value, const QString &rest, const QString &comment);
    void appendUpperKey(const QString &upper, const QString &value, const QString &rest, const QString &comment);
    void appendHistory(const QString &key, const QString &upper, const QString &value, const QString &rest,
                       const QString &comment);

    // Where each key stands, so that neither filling nor looking up searches the lists: in
    // keys, in upperKeys, and the newest addition of each key in the history.
    QHash<QString, int> keyIndex;
    QHash<QString, int> upperKeyIndex;
    QHash<QString, int> newestAddition;

    QStringList openFiles; // files being read, to stop an INCLUDE cycle
    QSet<QString> readFiles; // files read so far (canonical paths); each is read once
};

extern ParamStore paramStore;

#endif
