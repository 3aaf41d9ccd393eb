#ifndef SORBENTINE_XAFSFILESELECT_H
#define SORBENTINE_XAFSFILESELECT_H

#include "ui_XafsFileSelect.h"
#include "widgets/FileDialogs.h"

#include <QFrame>
#include <QString>

class QFileDialog;

// One line for choosing one spectrum file. It only passes the name on: the owner reads the
// file on newFile and, when its reader fails, calls setLoaded(false) from that slot, so that a
// file that could not be read never counts as loaded.
class XafsFileSelect : public QFrame, public Ui_XafsFileSelect
{
    Q_OBJECT

public:
    explicit XafsFileSelect(QWidget *parent = nullptr);
    ~XafsFileSelect() override;

    bool loaded = false;
    OnFirstUse<QFileDialog> dialog; // over the picker; deleted with it

signals:
    void changedUse(bool f);
    void newFile(QString fname);
    void cleared();

public slots:
    void load(const QString &fname);
    void fileSelected(const QString &fname);
    void clear();
    void setUse(bool f) { Use->setChecked(f); }
    void showUse(bool f) { Use->setVisible(f); }
    void setMaxSelectBW(int w) { Select->setMaximumWidth(w); }
    void setMaxClearBW(int w) { Clear->setMaximumWidth(w); }
    // The owner's verdict on the file just announced.
    void setLoaded(bool f) { loaded = f; }
};

#endif
