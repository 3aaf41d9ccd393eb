#include "panels/XafsFileSelect.h"

#include "app/Globals.h"
#include "widgets/FileDialogs.h"

#include <QFileDialog>

XafsFileSelect::XafsFileSelect(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this);
    Use->hide();

    // Opened from the picker, it comes up in front of the picker's window.
    dialog = new QFileDialog(this, QString(), existingFolderOr(DataRoot), QString());
    dialog->setWindowFlag(Qt::Dialog);
    setUpFileDialog(dialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters({tr("XAFS Data File (*.dat)"), tr("Any Files (* *.*)")});
    // Owners that know which spectrum the picker is for give the dialog a title of their own.
    dialog->setWindowTitle(tr("XAFS Data File"));
    // A long path shows its end, the file name; the tool tip gives it whole.
    connect(Selected, &QLineEdit::textChanged, Selected, &QWidget::setToolTip);

    connect(Select, &QPushButton::clicked, dialog, &QWidget::show);
    connect(dialog, &QFileDialog::fileSelected, this, &XafsFileSelect::fileSelected);
    connect(Use, &QCheckBox::toggled, this, &XafsFileSelect::changedUse);
    connect(Clear, &QPushButton::clicked, this, &XafsFileSelect::clear);
}

// The dialog goes with the picker, first: left behind, its folder-reading thread
// can still be running when the process ends.
XafsFileSelect::~XafsFileSelect()
{
    delete dialog;
}

void XafsFileSelect::load(const QString &fname)
{
    loaded = true;
    Selected->setText(fname);
    emit newFile(fname);
}

void XafsFileSelect::fileSelected(const QString &fname)
{
    load(fname);
}

void XafsFileSelect::clear()
{
    Selected->clear();
    emit cleared();
}
