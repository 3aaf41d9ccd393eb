#include "widgets/FileDialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QSplitter>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeView>

void setUpFileDialog(QFileDialog *dialog)
{
    dialog->setOption(QFileDialog::DontUseNativeDialog);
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
