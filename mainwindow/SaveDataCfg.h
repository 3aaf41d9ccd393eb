#ifndef SORBENTINE_SAVEDATACFG_H
#define SORBENTINE_SAVEDATACFG_H

#include <QFrame>

// The export settings window, read at every export of a result map.
class SaveDataCfg : public QFrame
{
    Q_OBJECT

public:
    explicit SaveDataCfg(QWidget *parent = nullptr);
    ~SaveDataCfg() override;
};

#endif
