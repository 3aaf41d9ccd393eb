#include "panels/Analyzer2.h"

#include <QDebug>

Analyzer2::Analyzer2(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this); // also connects slots by name
    // The main window connects to this button by the signal's text form.
    connect(CollectQInfo, SIGNAL(clicked()), this, SIGNAL(startCollectQInfo()));
}

Analyzer2::~Analyzer2() = default;

void Analyzer2::doCollectQInfo(AnalyzeCond)
{
    qDebug("do collect Q Info");
}
