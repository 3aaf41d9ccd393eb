#include "mainwindow/Body.h"

#include "batch/BatchCtrl.h"
#include "batch/CmdLine.h"

#include <QCloseEvent>

Body::Body(QWidget *parent)
    : QMainWindow(parent)
{
    qRegisterMetaType<CmdLine>("CmdLine");
    setupUi(this);
    setupBatch();
}

Body::~Body() = default;

void Body::setupBatch()
{
    batchCtrl = new BatchCtrl(nullptr);
    connect(BatchCtrlB, &QPushButton::clicked, batchCtrl, &BatchCtrl::show);
}

void Body::closeEvent(QCloseEvent *event)
{
    emit finishing();
    event->accept();
}
