#include "panels/SelectImgDialog.h"

#include "app/Globals.h"
#include "app/SafeWrite.h"
#include "image/StackFile.h"
#include "widgets/FileDialogs.h"

#include <QFileInfo>

#include <cerrno>

SelectImgDialog::SelectImgDialog(QWidget *parent, const QString &folder)
    : QFileDialog(parent, QString(), QString(), QString())
{
    // The platform dialog would run its own modal loop; the Qt one stays scriptable.
    setUpFileDialog(this);
    setDirectory(folder.isEmpty() ? existingFolderOr(DataRoot) : folder);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    // Owners that know which images the dialog is for give it a title of their own.
    setWindowTitle(tr("Image Files"));
    setNameFilters({ tr("RVNQ Files, IMG Files, Tiff Files (*.dat *.img *.tif *.tiff)"),
                     tr("Any Files (* *.*)") });
}

void SelectImgDialog::accept()
{
    bool slices = false;
    const QStringList files = selectedFiles();
    if (fileMode() == QFileDialog::ExistingFiles || fileMode() == QFileDialog::ExistingFile) {
        for (const QString &file : files) {
            // FILE?slice=N names a slice of a stack in FILE: FILE must be there, and the loader
            // says whether the slice is.
            const StackFileName name = splitStackFileName(file);
            if (!QFileInfo::exists(name.file)) {
                reportOpenFailure(file, systemReason(ENOENT));
                return;
            }
            slices = slices || name.file != file;
        }
    }
    if (!slices) {
        QFileDialog::accept();
        return;
    }
    // The file dialog's own check would take the name for a file that is not there.
    emit filesSelected(files);
    if (files.size() == 1)
        emit fileSelected(files.first());
    QDialog::accept();
}
