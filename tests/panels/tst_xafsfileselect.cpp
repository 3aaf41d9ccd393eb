/*
 * Checks the file picker XafsFileSelect: its form, the folder its dialog starts in, its Use box
 * and the signals an owner listens to. A name reaches the picker through load() or through the
 * dialog's fileSelected signal, and both must fill Selected, set `loaded` and emit newFile once.
 * The picker does not open the file itself; an owner reads it and corrects `loaded` through
 * setLoaded. Tests that depend on the start folder set the global DataRoot before they construct a
 * picker.
 */
#include "panels/XafsFileSelect.h"

#include "app/Globals.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

class TestXafsFileSelect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void initialState();
    void startFolder_data();
    void startFolder();
    void useBox();
    void loadAnnouncesWithoutReading();
    void dialogChoiceEqualsLoad();
    void clearKeepsLoaded();
    void failedReadIsNotLoaded();
    void buttonWidths();
    void dialogGoesWithPicker();
};

namespace {
// Counts hidden dialogs as well, since topLevelWidgets lists windows whether shown or not; a
// dialog with a parent is included because it is still a window.
int fileDialogsAlive()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += qobject_cast<QFileDialog *>(w) != nullptr;
    return n;
}
} // namespace

// The dialog has no parent; left behind, its folder thread can outlive the program's objects.
void TestXafsFileSelect::dialogGoesWithPicker()
{
    // Comparing with the count before keeps other dialogs out of the result; the inner block ends
    // the picker's life before the last count.
    const int before = fileDialogsAlive();
    {
        XafsFileSelect p;
        QVERIFY(p.dialog());
        QCOMPARE(fileDialogsAlive(), before + 1);
    }
    QCOMPARE(fileDialogsAlive(), before);
}

void TestXafsFileSelect::initialState()
{
    DataRoot = QDir::tempPath();
    XafsFileSelect p;
    QCOMPARE(p.objectName(), QStringLiteral("XafsFileSelect"));
    QCOMPARE(p.size(), QSize(520, 28));
    QCOMPARE(p.windowTitle(), QStringLiteral("XAFS File Select"));
    QVERIFY(!p.loaded);
    QVERIFY(p.Selected->isReadOnly());
    QVERIFY(p.Selected->text().isEmpty());
    QCOMPARE(p.Select->text(), QStringLiteral("Select"));
    QCOMPARE(p.Clear->text(), QStringLiteral("Clear"));
    // The dialog comes up over the picker's window.
    QVERIFY(p.dialog()->parent() == &p);
    // A child widget is drawn inside its parent unless it has a window flag, so having the picker
    // as parent is not enough.
    QVERIFY(p.dialog()->isWindow());
    QCOMPARE(p.dialog()->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(p.dialog()->acceptMode(), QFileDialog::AcceptOpen);
    // canonicalPath resolves symbolic links, so a temporary folder reached through a link still
    // compares equal.
    QCOMPARE(QDir(p.dialog()->directory()).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    QCOMPARE(p.dialog()->nameFilters(),
             QStringList({QStringLiteral("XAFS Data File (*.dat)"), QStringLiteral("Any Files (* *.*)")}));

    // A name the creator gave is kept.
    QFrame named;
    named.setObjectName(QStringLiteral("XFS"));
    // The form is set up on a plain QFrame, which tests its naming apart from the picker's
    // constructor.
    Ui_XafsFileSelect form;
    form.setupUi(&named);
    QCOMPARE(named.objectName(), QStringLiteral("XFS"));
}

void TestXafsFileSelect::startFolder_data()
{
    QTest::addColumn<QString>("dataRoot");
    QTest::addColumn<bool>("exists");
    QTest::newRow("existing folder") << QDir::tempPath() << true;
    // The default of a fresh installation, and a file where a folder is expected.
    QTest::newRow("no such folder") << QStringLiteral("C:/Data") << false;
    QTest::newRow("a file") << QFINDTESTDATA("tst_xafsfileselect.cpp") << false;
}

// A data folder that does not exist leaves the picker in the working directory with nothing
// typed into the name field (a missing "C:/Data" would put "Data" there).
void TestXafsFileSelect::startFolder()
{
    QFETCH(QString, dataRoot);
    QFETCH(bool, exists);
    const QString saved = DataRoot;
    DataRoot = dataRoot;
    XafsFileSelect p;
    // Restored before the first check, because a failing QCOMPARE returns at once and would leave
    // the changed folder to later tests.
    DataRoot = saved;
    const QString expected = exists ? dataRoot : QDir::currentPath();
    QCOMPARE(QDir(p.dialog()->directory()).canonicalPath(), QDir(expected).canonicalPath());
    p.dialog()->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.dialog()));
    // This is the object name of the name field in Qt's own dialog; a platform's native dialog has
    // no such child.
    auto *name = p.dialog()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    QCOMPARE(name->text(), QString());
    p.dialog()->hide();
}

void TestXafsFileSelect::useBox()
{
    XafsFileSelect p;
    // isVisible is true only when the parent is shown too, so the picker has to be shown first.
    p.show();
    QVERIFY(!p.Use->isVisible());
    p.showUse(true);
    QVERIFY(p.Use->isVisible());
    QVERIFY(p.Use->isChecked());

    // Created after showUse, so that only the calls below are counted.
    QSignalSpy spy(&p, &XafsFileSelect::changedUse);
    // The box is already checked, so nothing changes and no signal may come; setUse(false) and the
    // click then each change it and give one signal.
    p.setUse(true);
    QCOMPARE(spy.count(), 0);
    p.setUse(false);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    p.Use->click();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), true);
}

void TestXafsFileSelect::loadAnnouncesWithoutReading()
{
    XafsFileSelect p;
    QSignalSpy spy(&p, &XafsFileSelect::newFile);
    // The file does not exist, so the test passes only if load() announces the name without
    // needing to open it.
    const QString name = QStringLiteral("/no/such/dir/ref.dat");
    p.load(name);
    QVERIFY(p.loaded);
    QCOMPARE(p.Selected->text(), name);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), name);
}

void TestXafsFileSelect::dialogChoiceEqualsLoad()
{
    XafsFileSelect p;
    QSignalSpy spy(&p, &XafsFileSelect::newFile);
    // Emitting the dialog's signal stands for the user's choice, with no dialog opened.
    emit p.dialog()->fileSelected(QStringLiteral("/d/std.dat"));
    QVERIFY(p.loaded);
    QCOMPARE(p.Selected->text(), QStringLiteral("/d/std.dat"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("/d/std.dat"));
}

void TestXafsFileSelect::clearKeepsLoaded()
{
    XafsFileSelect p;
    p.load(QStringLiteral("/d/std.dat"));
    QSignalSpy spy(&p, &XafsFileSelect::cleared);
    p.Clear->click();
    QCOMPARE(spy.count(), 1);
    QVERIFY(p.Selected->text().isEmpty());
    // Clear empties the name but leaves `loaded` alone, so an owner has to act on cleared() and
    // cannot take `loaded` as a sign that a name is shown.
    QVERIFY(p.loaded);
}

// An owner that reads the announced file and reports a failed read back, as the
// reference rows and the main window do.
void TestXafsFileSelect::failedReadIsNotLoaded()
{
    XafsFileSelect p;
    // The slot runs inside load(), as the connection is direct; load() must therefore set `loaded`
    // before it emits newFile, or it would overwrite the owner's answer.
    connect(&p, &XafsFileSelect::newFile, &p, [&p](const QString &fname) {
        QFile f(fname);
        p.setLoaded(f.open(QIODevice::ReadOnly));
    });
    p.load(QStringLiteral("/no/such/ref.dat"));
    QVERIFY(!p.loaded);
    QCOMPARE(p.Selected->text(), QStringLiteral("/no/such/ref.dat"));

    p.load(QFINDTESTDATA("../data/panels/ref_simple.dat"));
    QVERIFY(p.loaded);
    // A failed read after a good one must take `loaded` back to false.
    p.load(QStringLiteral("/no/such/other.dat"));
    QVERIFY(!p.loaded);
}

void TestXafsFileSelect::buttonWidths()
{
    XafsFileSelect p;
    // Two different widths, so that setters acting on the wrong button would show.
    p.setMaxSelectBW(60);
    p.setMaxClearBW(45);
    QCOMPARE(p.Select->maximumWidth(), 60);
    QCOMPARE(p.Clear->maximumWidth(), 45);
}

QTEST_MAIN(TestXafsFileSelect)
#include "tst_xafsfileselect.moc"
