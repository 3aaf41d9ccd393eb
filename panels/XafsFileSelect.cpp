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
    dialog.makeWith([this, folder = existingFolderOr(DataRoot)] {
        auto *d = new QFileDialog(this, QString(), folder, QString());
        d->setWindowFlag(Qt::Dialog);
        setUpFileDialog(d);
        d->setFileMode(QFileDialog::ExistingFile);
        d->setAcceptMode(QFileDialog::AcceptOpen);
        d->setNameFilters({tr("XAFS Data File (*.dat)"), tr("Any Files (* *.*)")});
        // Owners that know which spectrum the picker is for give the dialog a title of their own.
        d->setWindowTitle(tr("XAFS Data File"));
        connect(d, &QFileDialog::fileSelected, this, &XafsFileSelect::fileSelected);
        return d;
    });
    // A long path shows its end, the file name; the tool tip gives it whole.
    connect(Selected, &QLineEdit::textChanged, Selected, &QWidget::setToolTip);

    connect(Select, &QPushButton::clicked, this, [this] { dialog()->show(); });
    connect(Use, &QCheckBox::toggled, this, &XafsFileSelect::changedUse);
    connect(Clear, &QPushButton::clicked, this, &XafsFileSelect::clear);
}

// The dialog goes with the picker, first: left behind, its folder-reading thread
// can still be running when the process ends.
XafsFileSelect::~XafsFileSelect()
{
    delete dialog.release();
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
