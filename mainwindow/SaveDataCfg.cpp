/*
 * Constructs the export settings frame under its parent, with a translatable title.
 */
#include "mainwindow/SaveDataCfg.h"

SaveDataCfg::SaveDataCfg(QWidget *parent) : QFrame(parent)
{
    setWindowTitle(tr("Save Data Configuration"));
}

SaveDataCfg::~SaveDataCfg() = default;
