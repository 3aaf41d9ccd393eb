#include "jobs/Commands.h"

#include "jobs/RunFolder.h"
#include "jobs/VolumeGather.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

// The results file a task's script writes: the argument of its last save_results_h5 line (its
// first word, unquoted), read against the task's folder, where the program ran. A path into a
// folder of the task's name in another run folder (the script of a copied run folder names the
// original's) is read in this task's folder.
QString resultsFileOfTask(const QString &folder)
{
    QFile f(QDir(folder).filePath(QStringLiteral("task.bat")));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    static const QRegularExpression line(QStringLiteral("^\\s*save_results_h5\\s+(?:\"([^\"]*)\"|(\\S+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString file;
    for (const QString &l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            file = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    }
    if (file.isEmpty())
        return QString();
    const QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(file));
    const QString own = QDir::cleanPath(folder) + QLatin1Char('/');
    const QString name = QFileInfo(folder).fileName();
    const QString marker = QLatin1Char('/') + name + QLatin1Char('/');
    const int at = path.lastIndexOf(marker);
    if (!path.startsWith(own) && at >= 0)
        return own + path.mid(at + marker.size());
    return path;
}

int gatherSlices(const QString &outDir, const QString &into)
{
    const QString out = QFileInfo(outDir).absoluteFilePath();
    QVector<TaskEntry> tasks;
    QString error;
    if (!readTaskEntries(out, &tasks, &error)) {
        std::fprintf(stderr, "sorbentine-jobs: %s\n", qPrintable(error));
        return 1;
    }
    QVector<SliceResult> slices;
    for (const TaskEntry &t : tasks) {
        if (t.slice < 0) {
            std::fprintf(stderr, "sorbentine-jobs: %s: the tasks are not the slices of a --slices run\n",
                         qPrintable(out));
            return 1;
        }
        TaskRecord r;
        const bool ok = readTaskRecord(out, t.name, &r) && r.succeeded();
        const QString file = resultsFileOfTask(taskFolder(out, t.name));
        if (file.isEmpty()) {
            std::fprintf(stderr, "sorbentine-jobs: %s: its script has no save_results_h5 line\n",
                         qPrintable(QDir(taskFolder(out, t.name)).filePath(QStringLiteral("task.bat"))));
            return 1;
        }
        slices.append(SliceResult{t.slice, file, ok});
    }
    QVector<int> failed;
    if (!gatherVolume(slices, QFileInfo(into).absoluteFilePath(), &error, &failed)) {
        std::fprintf(stderr, "sorbentine-jobs: %s\n", qPrintable(error));
        return 1;
    }
    // Every slice that is not in the volume: its task failed, or its file is missing or unreadable.
    std::fprintf(stdout, "%s: %d slices, %d failed\n", qPrintable(into), int(slices.size()), int(failed.size()));
    return failed.isEmpty() ? 0 : 1;
}
