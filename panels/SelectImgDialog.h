#ifndef SORBENTINE_SELECTIMGDIALOG_H
#define SORBENTINE_SELECTIMGDIALOG_H

#include <QFileDialog>

// The dialog for choosing image files of a stack (and the main window's dark image): several
// existing files at once, starting in the data directory.
class SelectImgDialog : public QFileDialog
{
    Q_OBJECT

public:
    // It opens in `folder`, by default the data folder (or the working directory without one).
    explicit SelectImgDialog(QWidget *parent = nullptr, const QString &folder = QString());

    // A name typed for a file or folder that does not exist leaves a failure line naming it,
    // in place of a message box, and the dialog stays open. FILE?slice=N (a slice of a 4-D
    // stack in FILE) is taken when FILE exists.
    void accept() override;
};

#endif
