#include "panels/EShiftMapDialog.h"

#include "app/Globals.h"
#include "widgets/FileDialogs.h"

EShiftMapDialog::EShiftMapDialog(const QString &title, QWidget *parent, const QString &folder)
    : QFileDialog(parent)
{
    // The Qt dialog on every platform, so that the dialog is the same object everywhere (and
    // can be driven without a desktop session).
    setUpFileDialog(this);
    setWindowTitle(title);
    setDirectory(folder.isEmpty() ? existingFolderOr(DataRoot) : folder);
    setNameFilters({tr("Energy Distribution Map File (*.emp)"), tr("Any Files (* *.*)")});
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
}
