#ifndef SORBENTINE_BATCHCTRL_H
#define SORBENTINE_BATCHCTRL_H

#include "batch/CmdLine.h"
#include "ui_BatchCtrl.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QStringList>

class BatchDispatcher;

// The batch script window: script editor, progress log, load/save/run buttons.
class BatchCtrl : public QMainWindow, public Ui_BatchCtrl
{
    Q_OBJECT

public:
    explicit BatchCtrl(QWidget *parent = nullptr);
    ~BatchCtrl() override;

    // Links the window to the interpreter in the batch thread; called once.
    void connectDispatcher(BatchDispatcher *d);

    BatchDispatcher *dispatcher = nullptr;
    QStringList lines;
    QFileDialog *saveDialog = nullptr;
    QFileDialog *loadDialog = nullptr;

signals:
    void doDispatchCmds(QStringList cmdLines);

public slots:
    void execCmdsSlot();
    void clear();
    void clearLog();
    void save(QString fname);
    void load(QString fname);
    void Log(QString LogMsg);
    void setBatchFile(QString fname);
    void execBatchSlot();
    void showCmdErr(CmdLine cmd);

private:
    void deleteDialogs();
};

#endif
