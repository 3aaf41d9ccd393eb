// The program's file dialogs, driven as a user drives them: a name typed into the name field
// and Enter. A pattern lists the files it matches; a refused name is replaced by the next name
// typed, not added to; the name field's completions go with the dialog.
#include "support/TestSupport.h"
#include "widgets/FileDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

QLineEdit *nameField(QFileDialog &d)
{
    return d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

void typeName(QFileDialog &d, const QString &name)
{
    QLineEdit *field = nameField(d);
    QTest::keyClicks(field, name);
    QTest::keyClick(field, Qt::Key_Return);
}
} // namespace

class TestFileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initTestGlobals();
        // The dialogs' own questions ("File not found", "already exists") are answered No.
        rejectModalDialogs();
        QVERIFY(folder.isValid());
        for (const char *name : {"a.tif", "b.tif", "c.txt"})
            touch(folder.filePath(QString::fromLatin1(name)));
    }

    void enteredNames_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("filters"); // the list's name filters after the first
        QTest::addColumn<QString>("chosen"); // the name the dialog gives at the end

        // A pattern is no name: the list shows what it matches, the next name replaces it.
        QTest::newRow("save, pattern") << true << QStringLiteral("*.tif") << QStringLiteral("new.tif")
                                       << QStringList {QStringLiteral("*.tif")} << QStringLiteral("new.tif");
        QTest::newRow("open, two patterns")
            << false << QStringLiteral("a* c*") << QStringLiteral("c.txt")
            << QStringList {QStringLiteral("a*"), QStringLiteral("c*")} << QStringLiteral("c.txt");
        // Brackets and "?" are part of a name.
        QTest::newRow("open, name with brackets") << false << QStringLiteral("scan[1].tif") << QStringLiteral("a.tif")
                                                  << QStringList() << QStringLiteral("a.tif");
        QTest::newRow("open, slice of a file not there")
            << false << QStringLiteral("none.h5?slice=2") << QStringLiteral("a.tif") << QStringList()
            << QStringLiteral("a.tif");
        // Refused names: a file that is not there, an overwrite not confirmed.
        QTest::newRow("open, missing file") << false << QStringLiteral("missing.tif") << QStringLiteral("b.tif")
                                            << QStringList() << QStringLiteral("b.tif");
        QTest::newRow("save, overwrite refused") << true << QStringLiteral("a.tif") << QStringLiteral("other.tif")
                                                 << QStringList() << QStringLiteral("other.tif");
    }

    void enteredNames()
    {
        QFETCH(bool, save);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, filters);
        QFETCH(QString, chosen);
        QFileDialog d(nullptr, QString(), folder.path(), QString());
        d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        setUpFileDialog(&d);
        auto *model = d.findChild<QFileSystemModel *>(QStringLiteral("qt_filesystem_model"));
        QVERIFY(model);
        const QStringList ownFilters = model->nameFilters();
        QSignalSpy selected(&d, &QFileDialog::fileSelected);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QLineEdit *field = nameField(d);
        QVERIFY(field);
        // As on a screen: the name field has the focus, so that a name typed there takes the
        // place of the file chosen in the list.
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        field->setFocus();

        typeName(d, first);
        QVERIFY(d.isVisible());
        QCOMPARE(selected.count(), 0);
        QCOMPARE(model->nameFilters(), filters.isEmpty() ? ownFilters : filters);
        QCOMPARE(field->text(), first);
        QCOMPARE(field->selectedText(), first);

        // The window the question came in gives the activation back (a window manager's part).
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QVERIFY(field->hasFocus());
        typeName(d, second);
        QCOMPARE(field->text(), second);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(0).toString(), folder.filePath(chosen));
        QVERIFY(!d.isVisible());
    }

    // The completions of a name typed a moment before the dialog closes go with it, and do not
    // come up later on their own.
    void completionsGoWithTheDialog()
    {
        QFileDialog d(nullptr, QString(), folder.path(), QString());
        d.setFileMode(QFileDialog::ExistingFile);
        setUpFileDialog(&d);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QLineEdit *field = nameField(d);
        QVERIFY(field && field->completer());
        QAbstractItemView *popup = field->completer()->popup();
        field->setFocus();
        QTRY_COMPARE(
            d.findChild<QFileSystemModel *>(QStringLiteral("qt_filesystem_model"))
                ->rowCount(
                    d.findChild<QFileSystemModel *>(QStringLiteral("qt_filesystem_model"))->index(folder.path())),
            3);
        field->completer()->setCompletionPrefix(QString());
        field->completer()->complete();
        QVERIFY(popup->isVisible());
        d.reject();
        QVERIFY(!d.isVisible());
        QTest::qWait(20);
        QVERIFY(!popup->isVisible());
        // The completer asked again after the dialog is gone (its model answering late).
        field->completer()->complete();
        QTest::qWait(20);
        QVERIFY(!popup->isVisible());
    }

private:
    QTemporaryDir folder;
};

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
