#include "panels/SelectImgDialog.h"

#include "app/Globals.h"
#include "app/SafeWrite.h"
#include "widgets/FileDialogs.h"

#include <QFileInfo>

#include <cerrno>

SelectImgDialog::SelectImgDialog(QWidget *parent)
    : QFileDialog(parent, QString(), QString(), QString())
{
    // The platform dialog would run its own modal loop; the Qt one stays scriptable.
    setUpFileDialog(this);
    setDirectory(existingFolderOr(DataRoot));
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    // Owners that know which images the dialog is for give it a title of their own.
    setWindowTitle(tr("Image Files"));
    setNameFilters({ tr("RVNQ Files, IMG Files, Tiff Files (*.dat *.img *.tif *.tiff)"),
                     tr("Any Files (* *.*)") });
}

void SelectImgDialog::accept()
{
    if (fileMode() == QFileDialog::ExistingFiles || fileMode() == QFileDialog::ExistingFile) {
        for (const QString &file : selectedFiles()) {
            if (!QFileInfo::exists(file)) {
                reportOpenFailure(file, systemReason(ENOENT));
                return;
            }
        }
    }
    QFileDialog::accept();
}
