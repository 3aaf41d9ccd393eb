#ifndef SORBENTINE_JOBS_TASKLIST_H
#define SORBENTINE_JOBS_TASKLIST_H

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// One task of a run: a stack and the values its script is filled with.
struct JobTask
{
    int index = 0;          // from 0, in list order
    QString name;           // its folder under the run's folder
    QString stack;          // as ${STACK}: absolute, or FILE.h5?slice=N
    int slice = -1;         // the slice of a --slices run, else -1
    QMap<QString, QString> columns; // every column of the list by its header
    QString origin; // where it was read, for messages: "L.tsv:3", or "--slices SPEC"
};

// Reads a tab-separated list with a header row and a "stack" column; relative stacks are read
// against the list's folder; a "name" column gives the names, else the stack's file name does.
// False with the reason (naming the file and line) in *error.
bool readTaskList(const QString &file, QVector<JobTask> *tasks, QString *error);

// One task per slice of "FILE.h5:FIRST-LAST" (FILE relative to the working folder).
bool sliceTasks(const QString &spec, QVector<JobTask> *tasks, QString *error);

// Whether name can be a task's folder: not empty, not "." or "..", no "/", no control character.
bool isTaskName(const QString &name);

// The first character of text that a batch script cannot carry inside one quoted name: '"'
// (the end of the quote), '#' (the end of the line) or a control character; a null QChar when
// there is none.
QChar uncarriedCharacter(const QString &text);

// The template filled for one task: ${STACK}, ${NAME}, ${OUT} (outDir/NAME), ${INDEX}, ${SLICE}
// (with slices only) and the list's columns by header. Every unknown or unfinished placeholder
// is an error "FILE:LINE: ..." in *errors, and so is a value filled in that holds a character a
// batch script cannot carry (uncarriedCharacter), naming the task's row; the text is then not
// to be used.
QString fillTemplate(const QString &text, const QString &templateFile, const JobTask &task,
                     const QString &outDir, bool slices, QStringList *errors);

#endif
