/*
 * Tests the file dialog that picks an energy shift map: its title, filters and non-modal open
 * mode, the start folder it takes from the global DataRoot, the path it sends through
 * fileSelected, and its Japanese filter text. DataRoot is shared by the slots, so a test that
 * changes it saves the old value first and puts it back.
 */
#include "panels/EShiftMapDialog.h"
#include "app/Globals.h"
#include "app/Startup.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

class TestEShiftMapDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initTestGlobals();
        rejectModalDialogs();
    }

    void settings()
    {
        EShiftMapDialog d(QStringLiteral("Load Map"), nullptr);
        QCOMPARE(d.windowTitle(), QStringLiteral("Load Map"));
        QCOMPARE(d.nameFilters(),
                 QStringList({"Energy Distribution Map File (*.emp)", "Any Files (* *.*)"}));
        QCOMPARE(d.fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(d.acceptMode(), QFileDialog::AcceptOpen);
        QVERIFY(!d.isModal());
        QVERIFY(!d.parent());
    }

    void directoryTakenAtConstruction()
    {
        QTemporaryDir first, second;
        const QString saved = DataRoot;
        DataRoot = first.path();
        EShiftMapDialog d(QString(), nullptr);
        // DataRoot moves on while d exists, so d still showing the first folder proves that the
        // constructor reads it once.
        DataRoot = second.path();
        // Canonical paths are compared because a temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(QFileInfo(d.directory().absolutePath()).canonicalFilePath(),
                 QFileInfo(first.path()).canonicalFilePath());
        EShiftMapDialog later(QString(), nullptr);
        QCOMPARE(QFileInfo(later.directory().absolutePath()).canonicalFilePath(),
                 QFileInfo(second.path()).canonicalFilePath());
        DataRoot = saved;
    }

    // The owners listen to fileSelected(QString): choosing an existing file in the open dialog
    // must deliver its full path, a name of a missing file nothing.
    void choosingAFileAnnouncesIt()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("shift.emp"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString saved = DataRoot;
        DataRoot = tmp.path();
        EShiftMapDialog d(QStringLiteral("Map"), nullptr);
        // The dialog has its folder by now, and restoring before the checks matters because a
        // failed check returns at once.
        DataRoot = saved;
        QSignalSpy spy(&d, &QFileDialog::fileSelected);
        d.selectFile(path);
        d.open();
        QVERIFY(d.isVisible());
        // QFileDialog declares accept() protected while QDialog has it public; the call is
        // virtual, so the override still runs.
        static_cast<QDialog &>(d).accept(); // the dialog's own accept, as the Open button does
        QCOMPARE(spy.count(), 1);
        QCOMPARE(QFileInfo(spy.at(0).at(0).toString()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
        QVERIFY(!d.isVisible());
    }

    void japanese()
    {
        QTranslator translator;
        QVERIFY(installTranslation(translator));
        EShiftMapDialog d(QString(), nullptr);
        QCOMPARE(d.nameFilters().value(0), QStringLiteral("エネルギーシフトマップファイル (*.emp)"));
        const QString dir = qEnvironmentVariable("SORBENTINE_GRAB_DIR");
        // The picture is written only when the variable names a folder.
        if (!dir.isEmpty()) {
            d.open();
            QVERIFY(d.grab().save(dir + QStringLiteral("/EShiftMapDialog_ja.png")));
            d.reject();
        }
        QCoreApplication::removeTranslator(&translator);
    }
};

QTEST_MAIN(TestEShiftMapDialog)
#include "tst_eshiftmapdialog.moc"
