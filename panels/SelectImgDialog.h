#ifndef SORBENTINE_SELECTIMGDIALOG_H
#define SORBENTINE_SELECTIMGDIALOG_H

#include <QFileDialog>

// The dialog for choosing image files of a stack (and the main window's dark image): several
// existing files at once, starting in the data directory.
class SelectImgDialog : public QFileDialog
{
    Q_OBJECT

public:
    explicit SelectImgDialog(QWidget *parent = nullptr);
};

#endif
