#include "panels/BatchCtrl.h"

#include "app/Globals.h"
#include "app/InputFile.h"
#include "app/LineReader.h"
#include "app/Log.h"
#include "app/SafeWrite.h"
#include "batch/BatchDispatcher.h"
#include "widgets/FileDialogs.h"
#include "widgets/WindowFit.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTabBar>
#include <QTextCursor>
#include <QTextStream>

namespace {
// Opened from the batch window, it comes up in front of it.
QFileDialog *newBatchDialog(QWidget *window, QFileDialog::AcceptMode mode, const QString &folder, const QString &title)
{
    auto *d = new QFileDialog(nullptr, QString(), folder);
    d->setFileMode(QFileDialog::AnyFile);
    d->setAcceptMode(mode);
    d->setNameFilters({BatchCtrl::tr("Batch File (*.bat)"), BatchCtrl::tr("Any Files (* *.*)")});
    setUpFileDialog(d);
    d->setParent(window, Qt::Dialog);
    d->setWindowTitle(title);
    return d;
}
} // namespace

BatchCtrl::BatchCtrl(QWidget *parent)
    : QMainWindow(parent)
{
    setupUi(this);
    const QString folder = existingFolderOr(BatchRoot);
    saveDialog.makeWith([this, folder] {
        QFileDialog *d = newBatchDialog(this, QFileDialog::AcceptSave, folder, tr("Save Batch File"));
        connect(d, &QFileDialog::fileSelected, this, &BatchCtrl::save);
        return d;
    });
    loadDialog.makeWith([this, folder] {
        QFileDialog *d = newBatchDialog(this, QFileDialog::AcceptOpen, folder, tr("Load Batch File"));
        connect(d, &QFileDialog::fileSelected, this, &BatchCtrl::load);
        return d;
    });

    connect(Clear, &QPushButton::clicked, this, &BatchCtrl::clear);
    connect(ClearLog, &QPushButton::clicked, this, &BatchCtrl::clearLog);
    // After deleteDialogs there is no dialog to show.
    connect(Save, &QPushButton::clicked, this, [this] {
        if (QFileDialog *d = saveDialog())
            d->show();
    });
    connect(Load, &QPushButton::clicked, this, [this] {
        if (QFileDialog *d = loadDialog())
            d->show();
    });
    connect(Exec, &QPushButton::clicked, this, &BatchCtrl::execCmdsSlot);

    // The oldest lines go first; failures stay in the log file as well.
    BatchLogs->setMaximumBlockCount(logBlocks);
    connect(tabWidget, &QTabWidget::currentChanged, this, [this](int index) {
        if (tabWidget->widget(index) == tab_2)
            tabWidget->tabBar()->setTabTextColor(index, QColor());
    });
    // Loaders and the batch thread report from their threads: queued to this one.
    connect(failureLog(), &FailureLog::failed, this, &BatchCtrl::showFailure);
    for (const QString &line : failureLog()->takeKept())
        showFailure(line);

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
    delete saveDialog.release();
    delete loadDialog.release();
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
    // A script that cannot be written is reported; an old file of that name stays as it was.
    writeFileSafely(fname, QIODevice::Text, [this](QIODevice &device, QString *) {
        QTextStream out(&device);
        out << BatchCmds->toPlainText();
        return true;
    });
}

void BatchCtrl::load(QString fname)
{
    readScript(fname, false);
}

bool BatchCtrl::readScript(const QString &fname, bool reportUnopened)
{
    QFile f(fname);
    QString reason;
    if (!openInputFile(f, QIODevice::Text, &reason)) {
        // A named pipe without a writer or a device would block the reader or never end.
        const QFileInfo fi(fname);
        if (reportUnopened || (fi.exists() && !fi.isFile()))
            logFailure(tr("Can't open batch file : %1 (%2)").arg(fname, reason));
        return false;
    }
    if (f.size() > maxTextFileBytes) {
        logFailure().noquote() << tooLargeMessage(fname);
        return false;
    }
    // A script with a line too long to read is refused whole; the editor keeps its text.
    QTextStream in(&f);
    QString text;
    QString line;
    while (!in.atEnd()) {
        if (!readCappedLine(in, line)) {
            logFailure().noquote() << longLineMessage(fname);
            return false;
        }
        text += line;
        text += QLatin1Char('\n');
    }
    // In one step: inserted line by line, a script of a million lines takes minutes.
    BatchCmds->clear();
    BatchCmds->insertPlainText(text);
    return true;
}

bool BatchCtrl::setBatchFile(QString fname)
{
    return readScript(fname, false);
}

void BatchCtrl::Log(QString LogMsg)
{
    insertLog(LogMsg, false);
}

void BatchCtrl::showCmdErr(CmdLine cmd)
{
    const QString text = QStringLiteral("Err: %1\n").arg(cmd.text);
    recordFailure(text);
    insertLog(text, true);
    drawAttention();
}

void BatchCtrl::showFailure(const QString &line)
{
    QString text = line;
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (!BatchLogs->textCursor().atBlockStart())
        text.prepend(QLatin1Char('\n'));
    insertLog(text + QLatin1Char('\n'), true);
    drawAttention();
}

// Inserted at the log's cursor, which then moves to the end; every text gets its own format,
// so ordinary lines after a failure are not red.
void BatchCtrl::insertLog(const QString &text, bool failure)
{
    QTextCharFormat format;
    if (failure)
        format.setForeground(QColor(Qt::red));
    QTextCursor c = BatchLogs->textCursor();
    c.insertText(text, format);
    BatchLogs->setTextCursor(c);
    BatchLogs->moveCursor(QTextCursor::End);
}

void BatchCtrl::drawAttention()
{
    if (tabWidget->currentWidget() != tab_2)
        tabWidget->tabBar()->setTabTextColor(tabWidget->indexOf(tab_2), QColor(Qt::red));
    if (isVisible()) {
        // In front, and whole on its screen, so that the start of the line can be read.
        raise();
        keepWindowOnScreen(this);
        return;
    }
    // Shown once the event loop runs: at start-up after the main window, and without taking
    // the focus from the window the user works in.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isVisible())
                return;
            tabWidget->setCurrentWidget(tab_2);
            setAttribute(Qt::WA_ShowWithoutActivating);
            show();
            raise();
            keepWindowOnScreen(this);
        },
        Qt::QueuedConnection);
}
