#ifndef SORBENTINE_ANALYZER2_H
#define SORBENTINE_ANALYZER2_H

#include "analysis/AnalyzeCond.h"
#include "ui_Analyzer2.h"

#include <QFrame>

// A placeholder window for a future per-region analysis: one button that only announces itself.
class Analyzer2 : public QFrame, public Ui_Analyzer2
{
    Q_OBJECT

public:
    explicit Analyzer2(QWidget *parent = nullptr);
    ~Analyzer2() override;

signals:
    void startCollectQInfo();

public slots:
    void doCollectQInfo(AnalyzeCond ac);
};

#endif
