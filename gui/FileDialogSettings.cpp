// Qt's file dialog settings written once when the main window goes, not once per dialog.
#include "gui/FileDialogSettings.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace {
// A folder that cannot be made: a settings file there can be neither read nor written.
const QString nowhere = QStringLiteral("/dev/null/sorbentine");

// The window's last child, made as its destruction starts: destroyed after everything else
// the window owns, it puts the user's settings folder back and writes the dialogs' settings.
class WriteAtEnd : public QObject
{
public:
    WriteAtEnd(QObject *window, const QString &folder)
        : QObject(window)
        , folder(folder)
    {
    }
    ~WriteAtEnd() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        QFileDialog last(nullptr);
        last.setOption(QFileDialog::DontUseNativeDialog);
    }

private:
    QString folder;
};
} // namespace

void writeFileDialogSettingsOnce(QObject *window)
{
    const QString folder
        = QFileInfo(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("x")).fileName())
              .absolutePath();
    new WriteAtEnd(window, folder);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
}
