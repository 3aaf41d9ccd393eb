// Filling the store: one parameter at a time, and the configuration file. Sorbentine reads
// INCLUDE lines, and a later value of a key replaces an earlier one; the earlier builds keep the
// first value given for a key (later ones only reach the history), and their configuration file
// knows no INCLUDE: such a line is a parameter like any other.
#include "app/ParamStore.h"
#include "app/BuildVariant.h"
#include "app/Log.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

void ParamStore::add(const QString &key, const QString &value, const QString &rest, const QString &comment)
{
    const QString upper = key.toUpper();
    if (thisBuild != Build::Sorbentine) {
        if (keyAt(key) < 0)
            appendKey(key, value, rest, comment);
        if (upperKeyAt(upper) < 0)
            appendUpperKey(upper, value, rest, comment);
        appendHistory(key, upper, value, rest, comment);
        return;
    }
    const int i = keyAt(key);
    if (i >= 0) {
        values[i] = value;
        rests[i] = rest;
    } else {
        appendKey(key, value, rest, comment);
    }
    const int j = upperKeyAt(upper);
    if (j >= 0) {
        upperValues[j] = value;
        upperRests[j] = rest;
    } else {
        appendUpperKey(upper, value, rest, comment);
    }
    appendHistory(key, upper, value, rest, comment);
}

void ParamStore::readConfigFile(const QString &fileName)
{
    if (thisBuild != Build::Sorbentine) {
        QFile f(fileName);
        if (!openConfigFile(f, false))
            return;
        forEachConfigLine(f, [this](const QString &key, const QString &value, const QString &rest) {
            add(key, value, rest, QString());
        });
        return;
    }
    qDebug() << "Reading Cfg: " << fileName;
    // A name with a NUL byte opens the file named by its part before the NUL, yet each such
    // name has a canonical path of its own: the cycle check would not know the file again.
    if (fileName.contains(QChar(0))) {
        reportUnopened(fileName, !openFiles.isEmpty());
        return;
    }
    // An INCLUDE chain that comes back to a file still being read would never end, and files
    // that include one another several times over would be read exponentially often: each
    // file is read once.
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    if (!canonical.isEmpty() && openFiles.contains(canonical)) {
        logFailure(QCoreApplication::translate("Failure", "INCLUDE cycle, file is already being read :  %1")
                       .arg(debugText(fileName)));
        return;
    }
    if (!canonical.isEmpty() && readFiles.contains(canonical)) {
        qDebug() << "INCLUDE of a file already read, skipped : " << fileName;
        return;
    }
    QFile f(fileName);
    if (!openConfigFile(f, !openFiles.isEmpty()))
        return;
    readFiles.insert(canonical);
    openFiles << canonical;
    forEachConfigLine(f, [this](const QString &key, const QString &value, const QString &rest) {
        if (key.toUpper() == QLatin1String("INCLUDE"))
            readConfigFile(value);
        else
            add(key, value, rest, QString());
    });
    openFiles.removeLast();
}
