/*
 * Turns small JSON texts into the StackLayout records that say where a file keeps its images and
 * energies. stackLayouts goes through the user's folder and then the built-in resources;
 * readLayoutFile reads each path, hands the bytes to StackLayout::parse and passes on what parses.
 * Failures go to the log through reportOnce, which compares them with a table of the last failure
 * per path, shared by the threads under reportLock. The layouts themselves are not cached, so an
 * edited file counts from the next call.
 */
#include "image/StackLayout.h"

#include "app/InputFile.h"
#include "app/Log.h"
#include "image/JsonKeys.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cmath>
#include <mutex>

namespace {
// A layout is a few lines; anything larger is not one.
constexpr qint64 maxLayoutBytes = 64 * 1024;
// Per key: 64 paths pass, 65 refuse the whole layout.
constexpr int maxAlternatives = 64;

const char *const builtInLayouts[] = {":/layouts/nxstxm.json", ":/layouts/dataexchange.json",
                                      ":/layouts/fullfield.json", ":/layouts/mistral.json"};

// A list of path strings, or a single string; false when the value is anything else.
bool pathList(const QJsonObject &o, const char *key, QStringList &out, QString *error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    out.clear();
    // A missing key and an explicit null both give an empty list and success. That lets the
    // optional keys be left out; parse itself insists on "images" and "energy".
    if (v.isUndefined() || v.isNull())
        return true;
    if (v.isString()) {
        out.append(v.toString());
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        if (a.size() > maxAlternatives) {
            *error = QStringLiteral("too many alternatives in \"%1\"").arg(QLatin1String(key));
            return false;
        }
        for (const QJsonValue &item : a) {
            if (!item.isString()) {
                *error = QStringLiteral("\"%1\" holds something other than a path").arg(QLatin1String(key));
                return false;
            }
            out.append(item.toString());
        }
    } else {
        *error = QStringLiteral("\"%1\" is neither a path nor a list of paths").arg(QLatin1String(key));
        return false;
    }
    // Checks both forms at once: "images": "" is refused just as a list with an empty string in
    // it.
    for (const QString &p : qAsConst(out)) {
        if (p.isEmpty()) {
            *error = QStringLiteral("an empty path in \"%1\"").arg(QLatin1String(key));
            return false;
        }
    }
    return true;
}

// A layout that cannot be read is reported once, and again only when it has changed on disk
// (its text, or why it cannot be read): the layouts are read for every file opened, several
// times for one load (the I1 and I0 loaders, the dark image), each in its own thread.
std::mutex reportLock;
QHash<QString, QByteArray> &reported() // guarded by reportLock
{
    static QHash<QString, QByteArray> r;
    return r;
}

void reportOnce(const QString &path, const QByteArray &state, const QString &line)
{
    {
        // Held for the table only and released before logFailure, so writing the log does not hold
        // up other readers. The entry goes in before the line is written: of two threads meeting
        // the same failure, one logs it.
        std::lock_guard<std::mutex> hold(reportLock);
        auto it = reported().find(path);
        if (it != reported().end() && it.value() == state)
            return;
        reported().insert(path, state);
    }
    logFailure(line);
}

// A layout read well is reported again when it goes wrong.
void forgetReport(const QString &path)
{
    std::lock_guard<std::mutex> hold(reportLock);
    reported().remove(path);
}

// The state given to reportOnce begins with the kind of failure ("open", "size", "read", "text"),
// so a file that fails in a new way is reported again.
bool readLayoutFile(const QString &path, StackLayout &layout)
{
    QByteArray text;
    InputFileStep failed = InputFileStep::Open;
    QString reason;
    if (!readWholeInputFile(path, maxLayoutBytes, text, &failed, &reason)) {
        if (failed == InputFileStep::Open) {
            reportOnce(path, "open " + reason.toUtf8(),
                       QCoreApplication::translate("Failure", "Can't open layout %1 : %2").arg(path, reason));
        } else if (failed == InputFileStep::Size) {
            // The text of an oversized file is not at hand to compare, so its size and
            // modification time stand for it: an edit that leaves it too large still counts as a
            // change.
            const QFileInfo info(path);
            reportOnce(path,
                       "size " + QByteArray::number(info.size()) + ' '
                           + QByteArray::number(info.lastModified().toMSecsSinceEpoch()),
                       QCoreApplication::translate("Failure", "Layout too large, not read : %1").arg(path));
        } else {
            reportOnce(path, "read " + reason.toUtf8(),
                       QCoreApplication::translate("Failure", "Error on reading %1 : %2").arg(path, reason));
        }
        return false;
    }
    QString error;
    if (!StackLayout::parse(text, layout, &error)) {
        // With the whole text as the state, an edit that leaves the same error is still reported.
        reportOnce(path, "text " + text,
                   QCoreApplication::translate("Failure", "Not a stack layout (%1) : %2").arg(error, path));
        return false;
    }
    forgetReport(path);
    // Set after parse, which replaces the whole record and would wipe an earlier value.
    layout.source = path;
    return true;
}
} // namespace

// Builds a local record and assigns it at the very end, so layout is untouched whenever this
// returns false.
bool StackLayout::parse(const QByteArray &text, StackLayout &layout, QString *error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    // Tested here too, because parse is public and its text need not come from readLayoutFile.
    // Exactly 65536 bytes still pass.
    if (text.size() > maxLayoutBytes) {
        *error = QStringLiteral("too large");
        return false;
    }
    // JSON has no raw NUL character, in a string or out of one; Qt's parser, given one, keeps
    // part of what it has built to the process end.
    if (const int nul = text.indexOf('\0'); nul >= 0) {
        *error = QStringLiteral("JSON error at %1: a NUL character").arg(nul);
        return false;
    }
    // Works on the raw text: a QJsonObject holds one value per key, so a repeated key could not be
    // seen after parsing.
    if (!jsonKeysUnique(text, error))
        return false;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &pe);
    if (pe.error != QJsonParseError::NoError) {
        *error = QStringLiteral("JSON error at %1: %2").arg(pe.offset).arg(pe.errorString());
        return false;
    }
    if (!doc.isObject()) {
        *error = QStringLiteral("not a JSON object");
        return false;
    }
    const QJsonObject o = doc.object();
    StackLayout l;
    l.name = o.value(QLatin1String("name")).toString();
    // toString gives an empty string for a value of another type, so "name": 5 ends here like a
    // missing name.
    if (l.name.isEmpty()) {
        *error = QStringLiteral("no \"name\"");
        return false;
    }
    if (!pathList(o, "groups", l.groups, error) || !pathList(o, "images", l.images, error)
        || !pathList(o, "energy", l.energy, error) || !pathList(o, "flats", l.flats, error)
        || !pathList(o, "darks", l.darks, error) || !pathList(o, "monitor", l.monitor, error)
        || !pathList(o, "xPixelSize", l.xPixelSize, error) || !pathList(o, "yPixelSize", l.yPixelSize, error))
        return false;
    if (l.images.isEmpty()) {
        *error = QStringLiteral("no \"images\"");
        return false;
    }
    if (l.energy.isEmpty()) {
        *error = QStringLiteral("no \"energy\"");
        return false;
    }
    const QJsonValue unit = o.value(QLatin1String("energyUnit"));
    // Without the key the default eV stays. Unlike in the path lists, null is refused, since it
    // reads as an empty string; " KEV " is accepted and stored as "keV".
    if (!unit.isUndefined()) {
        const QString u = unit.toString().trimmed().toLower();
        if (u == QLatin1String("ev"))
            l.energyUnit = QStringLiteral("eV");
        else if (u == QLatin1String("kev"))
            l.energyUnit = QStringLiteral("keV");
        else {
            *error = QStringLiteral("\"energyUnit\" is neither eV nor keV");
            return false;
        }
    }
    const QJsonValue axis = o.value(QLatin1String("sliceAxis"));
    if (!axis.isUndefined()) {
        const double a = axis.toDouble(-1);
        // 1 and 1.0 pass, 1.5 fails the floor test, 4 and -1 fail the range. The -1 for "no 4-D
        // datasets" is therefore had only by leaving the key out.
        if (!axis.isDouble() || a != std::floor(a) || a < 0 || a > 3) {
            *error = QStringLiteral("\"sliceAxis\" is not an axis of a 4-D dataset (0 to 3)");
            return false;
        }
        l.sliceAxis = int(a);
    }
    layout = l;
    return true;
}

QString userLayoutFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/layouts");
}

QVector<StackLayout> stackLayouts()
{
    QVector<StackLayout> layouts;
    const QDir dir(userLayoutFolder());
    // A folder that does not exist gives an empty list, which leaves just the built-in layouts.
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        StackLayout l;
        if (readLayoutFile(dir.filePath(name), l))
            layouts.append(l);
    }
    for (const char *path : builtInLayouts) {
        StackLayout l;
        if (readLayoutFile(QString::fromLatin1(path), l))
            layouts.append(l);
    }
    return layouts;
}
