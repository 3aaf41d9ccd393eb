/*
 * Drives the data selection panel through its widgets, setters and signals, and checks what it
 * shows and emits. Names accepted in the file dialog leave the panel by filesSelected together
 * with a replace flag. Loaded images come back through addFile, which works out an energy from the
 * choices held in eofSetup and appends name and energy to the Selected list. Moves within that
 * list are reported by currentIndexChanged while ShowLatest is checked. The tests build their own
 * panel or dialog, so list contents and choices do not carry over from one to the next.
 */
#include "panels/EOFSetup.h"
#include "panels/SelectDataFiles.h"
#include "panels/SelectImgDialog.h"

#include "app/Globals.h"
#include "app/Log.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test: it
// fills the table of rows for the slot of the same name without the suffix.
class TestSelectDataFiles : public QObject
{
    Q_OBJECT

private slots:
    // Called once before the first test, so the globals are set up before any panel is built.
    void initTestCase() { initTestGlobals(); }

    void initialState();
    void imageDialog();
    void imageDialogTakesSlices_data();
    void imageDialogTakesSlices();
    void filesSelectedReplaceOrAdd_data();
    void filesSelectedReplaceOrAdd();
    void clearButton();
    void addFileListsWithEnergy();
    void selectionFollowsShowLatest();
    void stepsIgnoreOutsideList();
    void numberSetters();
    void energySetters();
    void exclusiveChoicesStay();
    void setDispUnitBounds();
    void releasesItsWindows();
    void listShowsFileNames();
};

void TestSelectDataFiles::initialState()
{
    SelectDataFiles p;
    QCOMPARE(p.size(), QSize(1319, 29));
    QVERIFY(p.LoadNewFiles->isChecked());
    QVERIFY(!p.AddFiles->isChecked());
    QCOMPARE(p.Select->text(), QStringLiteral("Data Select"));
    QCOMPARE(p.Skip->text(), QStringLiteral("1"));
    QCOMPARE(p.CutFirst->text(), QStringLiteral("0"));
    QCOMPARE(p.CutLast->text(), QStringLiteral("0"));
    QCOMPARE(p.Count->text(), QStringLiteral("0"));
    QVERIFY(p.ShowLatest->isChecked());
    QVERIFY(p.IgnoreLiveFiles->isChecked());
    QCOMPARE(p.IgnoreLiveFiles->text(), QStringLiteral("Ign. 'Live'"));
    QCOMPARE(p.Skip->maximumWidth(), 40);
    QCOMPARE(p.Clear->maximumWidth(), 50);
    QCOMPARE(p.Selected->count(), 0);
    // The dialog comes up over the panel's window; the energy panel is a window of its own.
    QVERIFY(p.dialog()->parent() == &p);
    QVERIFY(p.dialog()->isWindow());
    // Without a parent, Qt's ownership tree does not delete this window with the panel;
    // releasesItsWindows checks that it goes all the same.
    QVERIFY(p.eofSetup->parent() == nullptr);

    // The two choices exclude each other.
    p.AddFiles->setChecked(true);
    QVERIFY(!p.LoadNewFiles->isChecked());
}

void TestSelectDataFiles::imageDialog()
{
    // Has to be set before the dialog is built, as the dialog is expected to start in this
    // directory.
    DataRoot = QDir::tempPath();
    SelectImgDialog d;
    QCOMPARE(d.fileMode(), QFileDialog::ExistingFiles);
    QCOMPARE(d.acceptMode(), QFileDialog::AcceptOpen);
    // imageDialogTakesSlices depends on this: only Qt's own dialog has child widgets that can be
    // found and typed into.
    QVERIFY(d.testOption(QFileDialog::DontUseNativeDialog));
    // Canonical paths are compared because the temporary directory may be reached through a
    // symbolic link.
    QCOMPARE(QDir(d.directory()).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    QCOMPARE(d.nameFilters(),
             QStringList({QStringLiteral("RVNQ Files, IMG Files, Tiff Files (*.dat *.img *.tif *.tiff)"),
                          QStringLiteral("Any Files (* *.*)")}));
}

void TestSelectDataFiles::imageDialogTakesSlices_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("byEnter"); // Return in the name field, else accept()
    QTest::newRow("a slice") << "vol.h5?slice=2" << true << false;
    QTest::newRow("a slice, by Return") << "vol.h5?slice=2" << true << true;
    // Only the file before the "?" has to exist; the dialog does not judge the slice number
    // itself.
    QTest::newRow("a bad slice goes to the loader") << "vol.h5?slice=x" << true << false;
    QTest::newRow("a slice of a file not there") << "none.h5?slice=2" << false << false;
}

// A slice's name typed into the dialog is handed on as typed when its file is there; otherwise
// a failure line names it and the dialog stays open.
void TestSelectDataFiles::imageDialogTakesSlices()
{
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    QFETCH(bool, byEnter);
    QTemporaryDir tmp;
    // Just the eight signature bytes of an HDF5 file, with no data behind them: the dialog must
    // accept the name without finding slice 2 in it.
    QVERIFY(writeTestFile(tmp.filePath(QStringLiteral("vol.h5")), QByteArray("\x89HDF\r\n\x1a\n", 8)));
    SelectImgDialog d;
    d.setDirectory(tmp.path());
    // A spy records only what is emitted after it is made, so both are set up before the dialog is
    // opened.
    QSignalSpy chosen(&d, &QFileDialog::filesSelected);
    QSignalSpy failed(failureLog(), &FailureLog::failed);
    // open() returns at once, where exec() would block until the dialog is closed and leave no
    // chance to type.
    d.open();
    // The object name Qt gives the name field in its own, non-native dialog.
    auto *name = d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setFocus();
    name->setText(typed);
    if (byEnter)
        QTest::keyClick(name, Qt::Key_Return);
    else
        d.accept();
    if (taken) {
        // Exactly one, so that Return does not hand the name on a second time by way of the
        // dialog's own key handling.
        QCOMPARE(chosen.count(), 1);
        // The directory is put in front, but "?slice=2" stays attached for whoever loads the file.
        QCOMPARE(chosen.first().first().toStringList(), QStringList(tmp.filePath(typed)));
        QVERIFY(failed.isEmpty());
        QVERIFY(!d.isVisible());
    } else {
        QVERIFY(chosen.isEmpty());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(),
                 QStringLiteral("Can't open %1: No such file or directory").arg(tmp.filePath(typed)));
        QVERIFY(d.isVisible());
        d.reject();
    }
}

void TestSelectDataFiles::filesSelectedReplaceOrAdd_data()
{
    QTest::addColumn<bool>("add");
    QTest::newRow("New replaces") << false;
    QTest::newRow("Add adds") << true;
}

void TestSelectDataFiles::filesSelectedReplaceOrAdd()
{
    QFETCH(bool, add);
    SelectDataFiles p;
    if (add)
        p.AddFiles->setChecked(true);
    QSignalSpy spy(&p, &SelectDataFiles::filesSelected);
    // These files need not exist: the dialog's signal is emitted directly and the panel only
    // passes the names on.
    const QStringList files = { QStringLiteral("/d/a_8979_50.tif"), QStringLiteral("/d/b_8980_00.tif") };
    // What accepting the dialog does.
    emit p.dialog()->filesSelected(files);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toStringList(), files);
    // The second argument means "replace": true for the default choice New, false for Add.
    QCOMPARE(spy.at(0).at(1).toBool(), !add);
    // The panel itself lists nothing: the images arrive through addFile.
    QCOMPARE(p.Selected->count(), 0);
}

void TestSelectDataFiles::clearButton()
{
    SelectDataFiles p;
    p.addFile(QStringLiteral("/d/a.tif"), 0);
    QSignalSpy spy(&p, &SelectDataFiles::clear);
    p.Clear->click();
    QCOMPARE(spy.count(), 1);
    // The owner empties the list, by clearFiles.
    QCOMPARE(p.Selected->count(), 1);
    p.clearFiles();
    QCOMPARE(p.Selected->count(), 0);
    QCOMPARE(p.Count->text(), QStringLiteral("0"));
}

void TestSelectDataFiles::addFileListsWithEnergy()
{
    SelectDataFiles p;
    // Four digits, an underscore and two digits. The underscore is read as the decimal point, so
    // "8979_50" gives 8979.5.
    p.eofSetup->Pattern->setText(QStringLiteral("\\d\\d\\d\\d_\\d\\d"));
    QSignalSpy spy(&p, &SelectDataFiles::currentIndexChanged);
    QCOMPARE(p.addFile(QStringLiteral("/d/a_8979_50.tif"), 0), 8979.5);
    QCOMPARE(p.addFile(QStringLiteral("/d/a_8981_25.tif"), 3), 8981.25);
    // No part of this name matches the pattern, so the number passed in, 6, becomes the energy.
    QCOMPARE(p.addFile(QStringLiteral("/d/plain.tif"), 6), 6.0);
    QCOMPARE(p.Selected->count(), 3);
    QCOMPARE(p.Count->text(), QStringLiteral("3"));
    QCOMPARE(p.Selected->itemText(1), QStringLiteral("/d/a_8981_25.tif"));
    // The energy is kept as the item's user data, beside the text that shows the path.
    QCOMPARE(p.Selected->itemData(1).toDouble(), 8981.25);
    // Only the first item became current by itself.
    QCOMPARE(p.Selected->currentIndex(), 0);
    // A combo box makes the first item added to an empty list current, moving the index from -1 to
    // 0; later items leave it alone.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 0);
}

void TestSelectDataFiles::selectionFollowsShowLatest()
{
    SelectDataFiles p;
    for (int i = 0; i < 4; i++)
        p.addFile(QStringLiteral("/d/f%1.tif").arg(i), i);
    // Made after the list is filled, so the signal for the first item is not counted: the moves
    // from 0 go to 1, 3 and 2.
    QSignalSpy spy(&p, &SelectDataFiles::currentIndexChanged);

    p.next();
    p.select(3);
    p.prev();
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
    QCOMPARE(spy.at(1).at(0).toInt(), 3);
    QCOMPARE(spy.at(2).at(0).toInt(), 2);

    // From here the selection still moves, by the panel's methods and by the combo box itself, but
    // nothing is announced: the spy stays at 3.
    p.setShowLatest(false);
    p.next();
    QCOMPARE(p.Selected->currentIndex(), 3);
    p.select(0);
    QCOMPARE(p.Selected->currentIndex(), 0);
    p.Selected->setCurrentIndex(2);
    p.prev();
    QCOMPARE(p.Selected->currentIndex(), 1);
    QCOMPARE(spy.count(), 3);
}

void TestSelectDataFiles::stepsIgnoreOutsideList()
{
    SelectDataFiles p;
    // On an empty list no step may select anything, so the index stays at -1.
    p.prev();
    p.next();
    p.select(0);
    QCOMPARE(p.Selected->currentIndex(), -1);

    for (int i = 0; i < 3; i++)
        p.addFile(QStringLiteral("/d/f%1.tif").arg(i), i);
    QSignalSpy spy(&p, &SelectDataFiles::currentIndexChanged);
    p.prev();
    QCOMPARE(p.Selected->currentIndex(), 0);
    // With three items the valid range is 0 to 2. A plain combo box would take -1 as "no
    // selection", so the panel has to drop it itself.
    p.select(-1);
    p.select(3);
    QCOMPARE(p.Selected->currentIndex(), 0);
    p.select(2);
    p.next();
    QCOMPARE(p.Selected->currentIndex(), 2);
    // Only select(2) changed the index; the ignored steps must not emit either.
    QCOMPARE(spy.count(), 1);
}

void TestSelectDataFiles::numberSetters()
{
    SelectDataFiles p;
    p.setSkip(3);
    p.setCutF(2);
    // A negative number is written as given, not raised to 0.
    p.setCutL(-1);
    QCOMPARE(p.Skip->text(), QStringLiteral("3"));
    QCOMPARE(p.CutFirst->text(), QStringLiteral("2"));
    QCOMPARE(p.CutLast->text(), QStringLiteral("-1"));
    p.setShowLatest(false);
    QVERIFY(!p.ShowLatest->isChecked());
}

void TestSelectDataFiles::energySetters()
{
    SelectDataFiles p;
    EOFSetup *e = p.eofSetup;

    p.setEngByCalc(true);
    QVERIFY(e->FromFileNum->isChecked());
    QVERIFY(!e->FromFileName->isChecked());
    p.setEvenInEng(true);
    QVERIFY(e->EvenInEnergy->isChecked());
    p.setEvenInDeg(true);
    QVERIFY(e->EvenInAngle->isChecked());

    // Fields show six significant digits, hence 8100.12. End follows as Start + points * Delta,
    // here 8100.12 + 1000 * 1.
    p.setEngCalcStart(8100.123456);
    QCOMPARE(e->Start->text(), QStringLiteral("8100.12"));
    QCOMPARE(e->End->text(), QStringLiteral("9100.12"));
    // A new Delta moves End: 8100.12 + 1000 * 0.5 = 8600.12.
    p.setEngCalcDelta(0.5);
    QCOMPARE(e->End->text(), QStringLiteral("8600.12"));
    // A new End keeps Start and the number of points and changes Delta: (9100.12 - 8100.12) / 1000
    // = 1.
    p.setEngCalcEnd(9100.12);
    QCOMPARE(e->Delta->text(), QStringLiteral("1"));
    // A new number of points keeps both ends, so Delta becomes 1000 / 500 = 2.
    p.setEngCalcNum(500);
    QCOMPARE(e->NumOfPoints->text(), QStringLiteral("500"));
    QCOMPARE(e->Delta->text(), QStringLiteral("2"));

    // Writing the pattern does not run its reaction: Factor and the list stay.
    p.setEngByNameRegExp(QStringLiteral("\\d\\d\\d\\dKeV"));
    QCOMPARE(e->Pattern->text(), QStringLiteral("\\d\\d\\d\\dKeV"));
    QCOMPARE(e->Factor->text(), QStringLiteral("1"));
    QCOMPARE(e->PatternList->count(), 9);
    p.setEngByNameFactor(1234.5678);
    QCOMPARE(e->Factor->text(), QStringLiteral("1234.57"));

    p.setEngByName(true);
    QVERIFY(e->FromFileName->isChecked());

    const QString ref = QFINDTESTDATA("../data/panels/ref_simple.dat");
    // One call both selects the reference file as the source and reads its energies.
    p.setEngByRef(ref);
    QVERIFY(e->FromRefFile->isChecked());
    QCOMPARE(e->RefFilePath->text(), ref);
    QCOMPARE(e->refEnergies.size(), 4);
    // The energy now comes from the reference table, neither from the name nor from the number 1
    // passed in.
    QVERIFY(nearlyEqual(p.addFile(QStringLiteral("/d/x.tif"), 1), 7950.005251833331, 1e-12));
}

void TestSelectDataFiles::exclusiveChoicesStay()
{
    SelectDataFiles p;
    EOFSetup *e = p.eofSetup;
    // One source must always be chosen, so switching the current one off has no effect; another
    // has to be switched on instead.
    p.setEngByName(false);
    QVERIFY(e->FromFileName->isChecked());

    const QString ref = QFINDTESTDATA("../data/panels/ref_simple.dat");
    p.setEngByRef(ref);
    // An empty path clears only the field: the choice and the four energies read before remain.
    p.setEngByRef(QString());
    QVERIFY(e->FromRefFile->isChecked());
    QCOMPARE(e->RefFilePath->text(), QString());
    QCOMPARE(e->refEnergies.size(), 4);
}

void TestSelectDataFiles::setDispUnitBounds()
{
    SelectDataFiles p;
    p.setDispUnit(2);
    QCOMPARE(p.eofSetup->DisplayUnit->currentIndex(), 2);
    // An index past the last unit is ignored and the earlier one kept, not clamped. The same goes
    // for -1 below, tried from 1 so that a fall back to 0 would show.
    p.setDispUnit(3);
    QCOMPARE(p.eofSetup->DisplayUnit->currentIndex(), 2);
    p.setDispUnit(1);
    QCOMPARE(p.eofSetup->DisplayUnit->currentIndex(), 1);
    p.setDispUnit(-1);
    QCOMPARE(p.eofSetup->DisplayUnit->currentIndex(), 1);
}

void TestSelectDataFiles::releasesItsWindows()
{
    // On the heap, so that it can be deleted in mid-test; the QPointers turn null when their
    // objects are destroyed.
    auto *p = new SelectDataFiles;
    QPointer<SelectImgDialog> d = p->dialog();
    QPointer<EOFSetup> e = p->eofSetup;
    delete p;
    QVERIFY(!d); // a dialog over the panel goes with it
    // Still there, since the energy panel is released by a deferred delete and not by the panel's
    // destruction directly.
    QVERIFY(e);
    // Deferred deletes normally wait for the event loop, which does not run here, so they are
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!d);
    QVERIFY(!e);
}

QTEST_MAIN(TestSelectDataFiles)
#include "tst_selectdatafiles.moc"

namespace {
// Renders the widget alone into an image, because images can be compared pixel by pixel and
// pixmaps cannot. Two boxes match only if size, state and text all agree.
QImage comboPicture(QComboBox *c)
{
    return c->grab().toImage();
}
} // namespace

// The list of loaded images is wide enough for a typical file name, and a long path is shown
// cut in the middle, so that the file name at its end stays in sight; the tool tip holds it whole.
void TestSelectDataFiles::listShowsFileNames()
{
    SelectDataFiles p;
    p.show();
    // Sizes are measured below, so the layout must have been applied first.
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QComboBox *list = p.Selected;
    QStyleOptionComboBox opt;
    opt.initFrom(list);
    // The part of the box left for text, without frame and arrow.
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, list);
    QVERIFY(list->minimumSizeHint().width()
            >= list->fontMetrics().horizontalAdvance(QStringLiteral("i1/cu_9100_0001.tif")));
    // The hint above covers frame and arrow too, so the text area is measured on its own.
    QVERIFY(field.width() >= list->fontMetrics().horizontalAdvance(QStringLiteral("i1/cu_9100_0001.tif")));

    const QString path = QStringLiteral("/home/user/measurements/2026-12/sample_a/i1/cu_9100_0001.tif");
    p.addFile(path, 0);
    QCOMPARE(list->toolTip(), path);
    QCOMPARE(list->view()->textElideMode(), Qt::ElideMiddle);
    // The cut text must come out exactly as the panel paints it, width included, or the picture
    // comparison below fails.
    const QString shown = list->fontMetrics().elidedText(path, Qt::ElideMiddle, field.width() - 2);
    QVERIFY(shown.endsWith(QStringLiteral("0001.tif")) && shown.startsWith(QStringLiteral("/home")));

    // Painted as a plain box with the cut text, not as one with the path cut at the right.
    QComboBox plain(&p); // in the same window, so that it is painted in the same state
    // The same size as the list, since images of different sizes are never equal.
    plain.setGeometry(QRect(QPoint(0, 0), list->size()));
    // A child added to a window that is already visible stays hidden until it is shown.
    plain.show();
    plain.addItem(shown);
    QCOMPARE(comboPicture(list), comboPicture(&plain));
    plain.setItemText(0, path);
    // The counter-check: the full path in the plain box must look different, which proves that the
    // pictures do depend on the text.
    QVERIFY(comboPicture(list) != comboPicture(&plain));
    // A short name is shown as it is.
    p.clearFiles();
    // Added to the emptied list, so it becomes current and is the text painted.
    p.addFile(QStringLiteral("a.tif"), 0);
    plain.setItemText(0, QStringLiteral("a.tif"));
    QCOMPARE(comboPicture(list), comboPicture(&plain));
}
