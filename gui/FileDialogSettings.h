#ifndef SORBENTINE_FILEDIALOGSETTINGS_H
#define SORBENTINE_FILEDIALOGSETTINGS_H

class QObject;

// Every file dialog rewrites Qt's file dialog settings (the last folder, the history, the view)
// when it is destroyed: locked, read, written whole and synced to disk once per dialog, which
// for the main window's two dozen dialogs was most of the time its destruction took. Called as
// the window starts its destruction, this writes them once instead: the dialogs destroyed with
// the window find their settings file out of reach and write nothing, and when the window's
// destruction ends, the settings path is restored and one dialog writes the settings as they
// were read, with the last folder visited in any dialog.
void writeFileDialogSettingsOnce(QObject *window);

#endif
