#ifndef SORBENTINE_FILEDIALOGS_H
#define SORBENTINE_FILEDIALOGS_H

#include <QString>

class QFileDialog;

// Every file dialog of the program is the Qt one (the platform dialog would run its own modal
// loop), opened at a size that shows the name, size, type and date columns of its list whole.
// Its list follows its folder while it is shown: hidden, it watches no folder, and each time
// it is shown it reads its folder anew. A pattern entered as the name lists the files that
// match it; a refused name stays selected, to be replaced by the next one typed; the name
// field's completions go with the dialog.
void setUpFileDialog(QFileDialog *dialog);

// The folder a dialog starts in: `folder` while it exists, else the working directory. Given a
// folder that does not exist, a dialog would show that missing folder, and one constructed
// with it would also type the folder's last name ("Data" of "C:/Data") into its name field.
QString existingFolderOr(const QString &folder);

#endif
