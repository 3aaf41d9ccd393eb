#include "widgets/FileDialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QTreeView>

namespace {
// A dialog's list follows its folder while the dialog is shown, and only then. A hidden
// dialog's model watches no folder: else every file written into the data folder would have
// each of the window's hidden dialogs read the whole folder again on the GUI thread. Shown, the
// model reads its folder anew (what was written, changed or removed meanwhile) and watches it
// until the dialog is hidden again. The dialog keeps its folder throughout.
class ListWhileShown : public QObject
{
public:
    ListWhileShown(QFileDialog *dialog, QFileSystemModel *model)
        : QObject(dialog)
        , dialog(dialog)
        , model(model)
    {
        setObjectName(QStringLiteral("listWhileShown"));
        model->setOption(QFileSystemModel::DontWatchForChanges);
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The model is the dialog's child too, and may go first when the dialog is destroyed.
        if (watched != dialog || !model)
            return false;
        if (event->type() == QEvent::Show)
            readFolderAgain();
        else if (event->type() == QEvent::Hide)
            model->setOption(QFileSystemModel::DontWatchForChanges);
        return false;
    }

private:
    void readFolderAgain()
    {
        model->setOption(QFileSystemModel::DontWatchForChanges, false);
        const QString folder = model->rootPath();
        if (folder.isEmpty() || folder == QLatin1String(".") || !QFileInfo(folder).isDir())
            return;
        // The model reads a folder again only when it becomes its root anew: its root goes to
        // the computer's drives and back. The dialog is not told, so its history, its look-in
        // list and its side bar stay as they were.
        QObject::disconnect(model, SIGNAL(rootPathChanged(QString)), dialog, SLOT(_q_pathChanged(QString)));
        model->setRootPath(QString());
        model->setRootPath(folder);
        QObject::connect(model, SIGNAL(rootPathChanged(QString)), dialog, SLOT(_q_pathChanged(QString)));
    }

    QFileDialog *dialog;
    QPointer<QFileSystemModel> model;
};

// The name field. A pattern ("*.tif", "a*.xdi b*.xdi") entered there lists the files that match
// it rather than being taken as a name. A name the dialog refuses (a file that is not there, an
// overwrite that was not confirmed) is left selected, so that the next name typed replaces it.
// The field's completer list goes when the dialog is hidden, and does not come up while it is.
class NameFieldCare : public QObject
{
public:
    NameFieldCare(QFileDialog *dialog, QLineEdit *field, QDialogButtonBox *buttons, QFileSystemModel *model)
        : QObject(dialog)
        , dialog(dialog)
        , field(field)
        , model(model)
    {
        setObjectName(QStringLiteral("nameFieldCare"));
        dialog->installEventFilter(this);
        // The dialog takes the name when its accept button or Enter in the field says so; this
        // looks at the name first, and at the dialog after.
        if (buttons && QObject::disconnect(buttons, SIGNAL(accepted()), dialog, SLOT(accept())))
            connect(buttons, &QDialogButtonBox::accepted, this, &NameFieldCare::nameGiven);
        // Enter in the field (which keeps the key to itself).
        if (QObject::disconnect(field, SIGNAL(returnPressed()), dialog, SLOT(accept())))
            connect(field, &QLineEdit::returnPressed, this, &NameFieldCare::nameGiven);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == dialog && event->type() == QEvent::Hide)
            hideCompletions();
        else if (popup && watched == popup && event->type() == QEvent::Show && !dialog->isVisible())
            QMetaObject::invokeMethod(this, &NameFieldCare::hideCompletions, Qt::QueuedConnection);
        else if (watched == dialog && event->type() == QEvent::Show)
            watchCompletions();
        return false;
    }

private:
    // "*" only: brackets stand in file names ("scan[1].tif"), and "?" starts the slice of a
    // volume file ("vol.h5?slice=2").
    static bool isPattern(const QString &text) { return text.contains(QLatin1Char('*')); }

    void nameGiven()
    {
        if (field && model && isPattern(field->text())) {
            model->setNameFilters(field->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts));
            field->selectAll();
            return;
        }
        // The file dialog's own accept, which may refuse the name.
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        if (dialog->isVisible() && field) {
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
        }
    }

    void watchCompletions()
    {
        QCompleter *completer = field ? field->completer() : nullptr;
        QAbstractItemView *list = completer ? completer->popup() : nullptr;
        if (list && list != popup) {
            popup = list;
            list->installEventFilter(this);
        }
    }

    void hideCompletions()
    {
        if (popup && !dialog->isVisible())
            popup->hide();
    }

    QFileDialog *dialog;
    QPointer<QLineEdit> field;
    QPointer<QFileSystemModel> model;
    QPointer<QAbstractItemView> popup;
};
} // namespace

void setUpFileDialog(QFileDialog *dialog)
{
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Without the model, or the slot by which the dialog follows its model's root, the dialog
    // is left watching its folder all the time.
    auto *model = dialog->findChild<QFileSystemModel *>(QStringLiteral("qt_filesystem_model"));
    if (model && dialog->metaObject()->indexOfSlot("_q_pathChanged(QString)") >= 0
        && !dialog->findChild<QObject *>(QStringLiteral("listWhileShown"), Qt::FindDirectChildrenOnly))
        new ListWhileShown(dialog, model);
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (field && !dialog->findChild<QObject *>(QStringLiteral("nameFieldCare"), Qt::FindDirectChildrenOnly))
        new NameFieldCare(dialog, field, dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")), model);
    const QFontMetrics fm(dialog->font());
    const QString date = QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
    // Each column as wide as a typical entry, with room for the icon and the cell margins.
    const int pad = 3 * fm.averageCharWidth() + 16;
    // The type column as wide as the longest of its texts in the interface's language (Qt's own
    // texts of its file dialog).
    int typeWidth = 0;
    for (const QString &type : {QCoreApplication::translate("QFileDialog", "%1 File").arg(QStringLiteral("tiff")),
                                QCoreApplication::translate("QFileDialog", "Folder", "All other platforms"),
                                QCoreApplication::translate("QFileDialog", "File")})
        typeWidth = qMax(typeWidth, fm.horizontalAdvance(type));
    const int columns[] = {fm.horizontalAdvance(QStringLiteral("cu_9100_0001_sample.tiff")) + pad + 16,
                           fm.horizontalAdvance(QStringLiteral("888.88 KB")) + pad,
                           typeWidth + pad,
                           fm.horizontalAdvance(date) + pad};
    int listWidth = 0;
    for (int w : columns)
        listWidth += w;
    // The side bar, the scroll bar and the frames beside the list.
    const int side = 14 * fm.averageCharWidth() + 60;
    dialog->resize(qMax(dialog->width(), side + listWidth + 40), qMax(dialog->height(), 30 * fm.height()));
    if (auto *splitter = dialog->findChild<QSplitter *>(QStringLiteral("splitter")))
        splitter->setSizes({side, listWidth + 20});
    if (auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = list->header();
        for (int i = 0; i < header->count() && i < 4; ++i)
            header->resizeSection(i, columns[i]);
    }
}

QString existingFolderOr(const QString &folder)
{
    return QFileInfo(folder).isDir() ? folder : QDir::currentPath();
}
