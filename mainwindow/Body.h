#ifndef SORBENTINE_BODY_H
#define SORBENTINE_BODY_H

#include "ui_Body.h"

#include <QMainWindow>

class BatchCtrl;
class QCloseEvent;

// The main window. It grows with the mapping workflows; for now it builds the batch
// window and answers closing.
class Body : public QMainWindow, public Ui_Body
{
    Q_OBJECT

public:
    explicit Body(QWidget *parent = nullptr);
    ~Body() override;

    BatchCtrl *batchCtrl = nullptr; // never deleted: lives until the process ends

signals:
    void finishing();
    void finishBatchExec();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setupBatch();
};

#endif
