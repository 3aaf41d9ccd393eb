#ifndef SORBENTINE_ESHIFTMAPDIALOG_H
#define SORBENTINE_ESHIFTMAPDIALOG_H

#include <QFileDialog>

// File dialog for energy-shift map files (".emp"). Its directory is `folder`, by default the data
// directory as it stood when the dialog was made; owners connect fileSelected(QString) and show it modelessly.
class EShiftMapDialog : public QFileDialog
{
    Q_OBJECT

public:
    EShiftMapDialog(const QString &title, QWidget *parent = nullptr, const QString &folder = QString());
};

#endif
