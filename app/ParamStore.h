#ifndef SORBENTINE_PARAMSTORE_H
#define SORBENTINE_PARAMSTORE_H

#include <QSet>
#include <QStringList>
#include <QVector>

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

    QStringList openFiles; // files being read, to stop an INCLUDE cycle
    QSet<QString> readFiles; // files read so far (canonical paths); each is read once
};

extern ParamStore paramStore;

#endif
