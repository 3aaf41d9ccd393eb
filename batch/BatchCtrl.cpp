#include "batch/BatchCtrl.h"

#include "app/Globals.h"
#include "app/LineReader.h"
#include "batch/BatchDispatcher.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QTextCursor>
#include <QTextStream>

namespace {
QFileDialog *newBatchDialog(QFileDialog::AcceptMode mode)
{
    auto *d = new QFileDialog(nullptr, QString(), BatchRoot);
    d->setFileMode(QFileDialog::AnyFile);
    d->setAcceptMode(mode);
    d->setNameFilters({QStringLiteral("Batch File (*.bat)"), QStringLiteral("Any Files (* *.*)")});
    d->setOption(QFileDialog::DontUseNativeDialog);
    return d;
}
} // namespace

BatchCtrl::BatchCtrl(QWidget *parent)
    : QMainWindow(parent)
{
    setupUi(this);
    saveDialog = newBatchDialog(QFileDialog::AcceptSave);
    loadDialog = newBatchDialog(QFileDialog::AcceptOpen);
    saveDialog->setWindowTitle(tr("Save Batch File"));
    loadDialog->setWindowTitle(tr("Load Batch File"));

    connect(Clear, &QPushButton::clicked, this, &BatchCtrl::clear);
    connect(ClearLog, &QPushButton::clicked, this, &BatchCtrl::clearLog);
    connect(Save, &QPushButton::clicked, saveDialog, &QFileDialog::show);
    connect(saveDialog, &QFileDialog::fileSelected, this, &BatchCtrl::save);
    connect(Load, &QPushButton::clicked, loadDialog, &QFileDialog::show);
    connect(loadDialog, &QFileDialog::fileSelected, this, &BatchCtrl::load);
    connect(Exec, &QPushButton::clicked, this, &BatchCtrl::execCmdsSlot);

    // Each dialog's file model reads folders in a thread of its own, which must be stopped
    // before the process ends or it may crash during exit; the program never deletes this
    // window, so the dialogs go when the application quits.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &BatchCtrl::deleteDialogs);
}

// Automatic connections: the dispatcher lives in the batch thread, so all three are queued.
void BatchCtrl::connectDispatcher(BatchDispatcher *d)
{
    dispatcher = d;
    connect(Stop, &QPushButton::clicked, d, &BatchDispatcher::batchStopSlot);
    connect(this, &BatchCtrl::doDispatchCmds, d, &BatchDispatcher::doDispatchCmds);
    connect(d, &BatchDispatcher::Log, this, &BatchCtrl::Log);
}

BatchCtrl::~BatchCtrl()
{
    deleteDialogs();
}

void BatchCtrl::deleteDialogs()
{
    delete saveDialog;
    saveDialog = nullptr;
    delete loadDialog;
    loadDialog = nullptr;
}

void BatchCtrl::execCmdsSlot()
{
    lines = BatchCmds->toPlainText().split(QLatin1Char('\n'));
    emit doDispatchCmds(lines);
}

void BatchCtrl::execBatchSlot()
{
    execCmdsSlot();
}

void BatchCtrl::clear()
{
    BatchCmds->clear();
}

void BatchCtrl::clearLog()
{
    BatchLogs->clear();
}

void BatchCtrl::save(QString fname)
{
    QFile f(fname);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
        return;
    QTextStream out(&f);
    out << BatchCmds->toPlainText();
}

void BatchCtrl::load(QString fname)
{
    QFile f(fname);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // A script with a line too long to read is refused whole; the editor keeps its text.
    QTextStream in(&f);
    QStringList lines;
    if (!readCappedLines(in, lines)) {
        qDebug().noquote() << longLineMessage(fname);
        return;
    }
    BatchCmds->clear();
    for (const QString &line : qAsConst(lines))
        BatchCmds->insertPlainText(line + QLatin1Char('\n'));
}

void BatchCtrl::setBatchFile(QString fname)
{
    load(fname);
}

void BatchCtrl::Log(QString LogMsg)
{
    BatchLogs->insertPlainText(LogMsg);
    BatchLogs->moveCursor(QTextCursor::End);
}

void BatchCtrl::showCmdErr(CmdLine cmd)
{
    Log(QStringLiteral("Err: %1\n").arg(cmd.text));
}
