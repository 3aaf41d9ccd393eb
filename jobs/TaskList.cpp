/*
 * Builds a run's tasks, either from a tab-separated list or from a range of slices of one file,
 * and fills a script template for one task at a time. Both builders number the tasks from 0 and
 * give each a stack, a folder name and an origin for messages, and both check the names before
 * they return true. The two builders stop at the first error, while filling a template collects
 * its errors and goes on. The same character check serves names and filled-in values, since both
 * end up in the script.
 */
#include "jobs/TaskList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

// The name must stand for exactly one folder directly under the run's folder, so the empty name,
// the two dot entries and anything with a slash are refused.
bool isTaskName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')))
        return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

// Returns the first such character, so that a message can show it, or a null QChar when there is
// none.
QChar uncarriedCharacter(const QString &text)
{
    for (const QChar c : text)
        if (c == QLatin1Char('"') || c == QLatin1Char('#') || c.category() == QChar::Other_Control)
            return c;
    return QChar();
}

namespace {

// What a message says of a text holding c, a character a batch script cannot carry.
QString uncarried(QChar c)
{
    // A control character is shown by its code, since printing it would garble the message: a tab
    // reads U+0009. The result starts with a verb because callers put the name or value before it.
    const QString shown = c == QLatin1Char('"') ? QStringLiteral("a quote")
        : c.category() == QChar::Other_Control
        ? QStringLiteral("the control character U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))
        : QStringLiteral("\"%1\"").arg(c);
    return QStringLiteral("holds %1, which a batch script cannot carry whole").arg(shown);
}

// The run's folder holds these beside the tasks' folders.
const QStringList &reservedNames()
{
    static const QStringList names {QStringLiteral("slurm"),      QStringLiteral("summary.tsv"),
                                    QStringLiteral("tasks.tsv"),  QStringLiteral("jobs.sbatch"),
                                    QStringLiteral("jobs.index"), QStringLiteral(".lock")};
    return names;
}

// A default name: the stack's file name without its suffix (a folder's whole name).
QString nameOfStack(const QString &stack)
{
    // Trailing slashes go first, as QFileInfo would give an empty file name for such a path; a
    // lone "/" is kept.
    QString path = stack;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QFileInfo info(path);
    if (info.isDir())
        return info.fileName();
    // Only the last suffix is cut: "scan.ome.tif" gives "scan.ome". A name like ".tif" has nothing
    // before its dot and is kept whole.
    return info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
}

// lines runs parallel to tasks and holds the list line each task came from, so a message points at
// the row to edit. The first bad name ends the check.
bool checkNames(const QVector<JobTask> &tasks, const QString &file, const QVector<int> &lines, QString *error)
{
    // From a name to the line that first used it. Two tasks with one name would share a folder and
    // overwrite each other's files; default names clash easily, as with a/scan.tif and b/scan.tif.
    QMap<QString, int> seen;
    for (int k = 0; k < tasks.size(); ++k) {
        const QString &name = tasks.at(k).name;
        if (!isTaskName(name)) {
            *error = QStringLiteral("%1:%2: \"%3\" cannot be a task's folder name")
                         .arg(file)
                         .arg(lines.value(k))
                         .arg(name);
            return false;
        }
        // The name is filled into the script (${NAME}, ${OUT}), where such a character would
        // end the quoted file name early and send the task's writes elsewhere.
        const QChar c = uncarriedCharacter(name);
        if (!c.isNull()) {
            *error = QStringLiteral("%1:%2: the name \"%3\" %4").arg(file).arg(lines.value(k)).arg(name, uncarried(c));
            return false;
        }
        if (reservedNames().contains(name)) {
            *error = QStringLiteral("%1:%2: \"%3\" is the name of one of the run's own files")
                         .arg(file)
                         .arg(lines.value(k))
                         .arg(name);
            return false;
        }
        if (seen.contains(name)) {
            *error = QStringLiteral(
                         "%1:%2: the name \"%3\" is already the name of line %4; give the tasks a \"name\" column")
                         .arg(file)
                         .arg(lines.value(k))
                         .arg(name)
                         .arg(seen.value(name));
            return false;
        }
        seen.insert(name, lines.value(k));
    }
    return true;
}

} // namespace

// The first line that is not blank is the header, and each later one is a task. On false, *tasks
// may still hold the rows read before the error, so it must not be used.
bool readTaskList(const QString &file, QVector<JobTask> *tasks, QString *error)
{
    tasks->clear();
    QFile f(file);
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: cannot read the list: %2")
                     .arg(file, QFileInfo(file).isFile() ? f.errorString() : QStringLiteral("no such file"));
        return false;
    }
    const QDir base = QFileInfo(file).absoluteDir();
    QStringList header;
    int stackColumn = -1, nameColumn = -1;
    QVector<int> lines;
    int lineNo = 0;
    while (!f.atEnd()) {
        QString line = QString::fromUtf8(f.readLine());
        // Counted before blank lines are skipped, so the numbers in messages match the file as an
        // editor shows it.
        ++lineNo;
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (header.isEmpty()) {
            header = cells;
            for (int c = 0; c < header.size(); ++c) {
                header[c] = header.at(c).trimmed();
                if (header.at(c).isEmpty()) {
                    *error = QStringLiteral("%1:%2: column %3 has no header").arg(file).arg(lineNo).arg(c + 1);
                    return false;
                }
                // indexOf finds the first match, so a column that is found earlier than its own
                // place repeats an earlier one: in "stack, name, stack" the third is found at 0.
                if (header.indexOf(header.at(c)) != c) {
                    *error = QStringLiteral("%1:%2: the column \"%3\" is named twice")
                                 .arg(file)
                                 .arg(lineNo)
                                 .arg(header.at(c));
                    return false;
                }
            }
            stackColumn = header.indexOf(QStringLiteral("stack"));
            nameColumn = header.indexOf(QStringLiteral("name"));
            if (stackColumn < 0) {
                *error = QStringLiteral("%1:%2: the list has no \"stack\" column").arg(file).arg(lineNo);
                return false;
            }
            continue;
        }
        // Cells are matched to headers by position alone, so a missing or extra tab would shift
        // values into the wrong columns.
        if (cells.size() != header.size()) {
            *error = QStringLiteral("%1:%2: %3 columns where the header has %4")
                         .arg(file)
                         .arg(lineNo)
                         .arg(cells.size())
                         .arg(header.size());
            return false;
        }
        JobTask task;
        task.index = tasks->size();
        // Cells are kept as written, spaces included; only the stack and the name are trimmed for
        // the task's own fields. A placeholder for the "stack" column thus gives the cell, while
        // ${STACK} gives the absolute path.
        for (int c = 0; c < header.size(); ++c)
            task.columns.insert(header.at(c), cells.at(c));
        const QString stack = cells.at(stackColumn).trimmed();
        if (stack.isEmpty()) {
            *error = QStringLiteral("%1:%2: the stack is empty").arg(file).arg(lineNo);
            return false;
        }
        // A relative path counts from the list's folder, not from the working folder, so a list
        // gives the same stacks wherever the program is started.
        task.stack = QDir::cleanPath(base.absoluteFilePath(stack));
        task.name = nameColumn >= 0 ? cells.at(nameColumn).trimmed() : nameOfStack(task.stack);
        task.origin = QStringLiteral("%1:%2").arg(file).arg(lineNo);
        tasks->append(task);
        lines.append(lineNo);
    }
    if (header.isEmpty()) {
        *error = QStringLiteral("%1: the list is empty (a header row with a \"stack\" column is needed)").arg(file);
        return false;
    }
    if (tasks->isEmpty()) {
        *error = QStringLiteral("%1: the list has no tasks").arg(file);
        return false;
    }
    // Names are checked once all rows are read, given and default ones alike.
    return checkNames(*tasks, file, lines, error);
}

bool sliceTasks(const QString &spec, QVector<JobTask> *tasks, QString *error)
{
    tasks->clear();
    // The first group is greedy, so the path may itself hold colons: in "a:1-2:3-12" the file is
    // "a:1-2" and the range 3 to 12.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(.+):(\\d+)-(\\d+)$")).match(spec);
    bool okFirst = false, okLast = false;
    const int first = m.hasMatch() ? m.captured(2).toInt(&okFirst) : 0;
    const int last = m.hasMatch() ? m.captured(3).toInt(&okLast) : 0;
    // The number flags catch digits too large for an int. Requiring FIRST <= LAST also ensures at
    // least one task, which the calls to first() below rely on.
    if (!m.hasMatch() || !okFirst || !okLast || last < first) {
        *error = QStringLiteral("--slices %1: give FILE.h5:FIRST-LAST with FIRST <= LAST").arg(spec);
        return false;
    }
    const QString file = QFileInfo(m.captured(1)).absoluteFilePath();
    if (!QFileInfo(file).isFile()) {
        *error = QStringLiteral("--slices %1: %2 is not a file").arg(spec, file);
        return false;
    }
    const QString base = QFileInfo(file).completeBaseName();
    // Numbers are padded to the width of the last, so that folders sort in slice order: 8-12 gives
    // _slice08 to _slice12.
    const int digits = QString::number(last).size();
    for (int s = first; s <= last; ++s) {
        JobTask task;
        task.index = tasks->size();
        task.slice = s;
        task.stack = QStringLiteral("%1?slice=%2").arg(file).arg(s);
        task.name = QStringLiteral("%1_slice%2").arg(base).arg(s, digits, 10, QLatin1Char('0'));
        task.origin = QStringLiteral("--slices %1").arg(spec);
        tasks->append(task);
    }
    // Checking one name is enough, as the others differ only in their digits. The numbered ending
    // also keeps the names distinct and apart from the reserved ones.
    if (!isTaskName(tasks->first().name)) {
        *error = QStringLiteral("--slices %1: \"%2\" cannot be a task's folder name").arg(spec, tasks->first().name);
        return false;
    }
    const QChar c = uncarriedCharacter(tasks->first().name);
    if (!c.isNull()) {
        *error = QStringLiteral("--slices %1: the name \"%2\" %3").arg(spec, tasks->first().name, uncarried(c));
        return false;
    }
    return true;
}

// Errors are appended and the filling goes on, so one call reports every bad placeholder. The
// returned text is fit to use only if the call added no error.
QString fillTemplate(const QString &text, const QString &templateFile, const JobTask &task,
                     const QString &outDir, bool slices, QStringList *errors)
{
    // The built-in values are inserted after the columns and replace a column of the same name.
    // Keys are case-sensitive, so a "name" column and NAME stay apart.
    QMap<QString, QString> values = task.columns;
    values.insert(QStringLiteral("STACK"), task.stack);
    values.insert(QStringLiteral("NAME"), task.name);
    values.insert(QStringLiteral("OUT"), QDir(outDir).absoluteFilePath(task.name));
    values.insert(QStringLiteral("INDEX"), QString::number(task.index));
    if (slices)
        values.insert(QStringLiteral("SLICE"), QString::number(task.slice));
    QString out;
    out.reserve(text.size());
    int line = 1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n'))
            ++line;
        // Only "${" opens a placeholder; a "$" followed by anything else is copied as it is. A
        // shell's own ${VAR} is therefore looked up here too, and is an error unless it names a
        // value.
        if (c != QLatin1Char('$') || i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('{')) {
            out.append(c);
            continue;
        }
        const int close = text.indexOf(QLatin1Char('}'), i + 2);
        const int newline = text.indexOf(QLatin1Char('\n'), i + 2);
        // A placeholder must close on its own line. Otherwise a forgotten brace would swallow text
        // up to some later one, and the skipped line breaks would put the line count off.
        if (close < 0 || (newline >= 0 && newline < close)) {
            errors->append(QStringLiteral("%1:%2: \"${\" without its \"}\"").arg(templateFile).arg(line));
            out.append(c);
            continue;
        }
        const QString key = text.mid(i + 2, close - i - 2);
        // Tested before the lookup, so a column named SLICE does not stand in for a slice number.
        if (key == QLatin1String("SLICE") && !slices)
            errors->append(QStringLiteral("%1:%2: ${SLICE} needs --slices").arg(templateFile).arg(line));
        else if (!values.contains(key))
            errors->append(QStringLiteral("%1:%2: unknown placeholder ${%3}").arg(templateFile).arg(line).arg(key));
        else {
            const QString value = values.value(key);
            const QChar bad = uncarriedCharacter(value);
            // This message names the task's origin, not the template's line, because the value
            // comes from the task.
            if (!bad.isNull())
                errors->append(QStringLiteral("%1: ${%2}, \"%3\", %4").arg(task.origin, key, value, uncarried(bad)));
            out.append(value);
        }
        // Goes on after the brace, so an inserted value is not scanned again: a "${NAME}" inside a
        // cell stays as text.
        i = close;
    }
    return out;
}
