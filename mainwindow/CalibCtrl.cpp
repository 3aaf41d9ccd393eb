#include "mainwindow/CalibCtrl.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

CalibCtrl::CalibCtrl(QWidget *parent) : QFrame(parent)
{
    setWindowTitle(tr("Calibration Control"));
    auto *layout = new QHBoxLayout(this);
    TargetBGSimple = new QRadioButton(tr("Simple"), this);
    TargetBGSimple->setObjectName(QStringLiteral("TargetBGSimple"));
    TargetBGVictreen = new QRadioButton(tr("Victreen"), this);
    TargetBGVictreen->setObjectName(QStringLiteral("TargetBGVictreen"));
    layout->addWidget(TargetBGSimple);
    layout->addWidget(TargetBGVictreen);
    TargetBGSimple->setChecked(true);
}

CalibCtrl::~CalibCtrl() = default;
