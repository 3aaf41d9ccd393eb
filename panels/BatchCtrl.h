#ifndef SORBENTINE_BATCHCTRL_H
#define SORBENTINE_BATCHCTRL_H

#include "batch/CmdLine.h"
#include "ui_BatchCtrl.h"
#include "widgets/FileDialogs.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QStringList>

class BatchDispatcher;

// The batch script window: script editor, progress log, load/save/run buttons.
// The Progress Log keeps the last logBlocks lines. Failure lines (logFailure in app/Log.h, and
// the "Err: " lines of unknown words) are shown in red; one that arrives while the window is
// hidden brings the window up on the Progress Log, and while another page is shown the
// Progress Log's tab turns red until it is looked at.
class BatchCtrl : public QMainWindow, public Ui_BatchCtrl
{
    Q_OBJECT

public:
    explicit BatchCtrl(QWidget *parent = nullptr);
    ~BatchCtrl() override;

    // Links the window to the interpreter in the batch thread; called once.
    void connectDispatcher(BatchDispatcher *d);

    static constexpr int logBlocks = 10000;

    BatchDispatcher *dispatcher = nullptr;
    QStringList lines;
    OnFirstUse<QFileDialog> saveDialog; // over the window; made when first opened
    OnFirstUse<QFileDialog> loadDialog;

signals:
    void doDispatchCmds(QStringList cmdLines);

public slots:
    void execCmdsSlot();
    void clear();
    void clearLog();
    void save(QString fname);
    void load(QString fname);
    void Log(QString LogMsg);
    // The script of the file into the editor; false, the editor keeping its text, when the
    // file cannot be read. A file that is there but refused (no regular file, larger than
    // maxTextFileBytes, a line too long) is reported as a failure line naming it, and so is a
    // file that cannot be opened when reportUnopened.
    bool readScript(const QString &fname, bool reportUnopened);
    bool setBatchFile(QString fname);
    void execBatchSlot();
    void showCmdErr(CmdLine cmd);
    // A failure line (without its line end): on a line of its own in the log, in red.
    void showFailure(const QString &line);

private:
    void deleteDialogs();
    void insertLog(const QString &text, bool failure);
    void drawAttention();
};

#endif
