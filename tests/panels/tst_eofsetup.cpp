/*
 * Tests the panel that gives each image of a series its energy in eV. The checked method decides
 * how energyOf(file, index) works: from a number in the file name, by even spacing from Start, or
 * from the energies read out of a reference file. Where a method has nothing to offer, the index
 * times Factor or Start + index × Delta is expected instead. The slots act through the widgets:
 * setText() fills an edit without finishing it, and editingFinished or fileSelected is emitted by
 * hand to run the handler. Expected messages are announced before the call that logs them.
 */
#include "panels/EOFSetup.h"

#include "app/LineReader.h"
#include "app/Startup.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// Expected energies come from tests/data/panels/energies.py (hc/(2 d sin θ), d = 3.13553 Å,
// π = 3.1415926535).
class TestEOFSetup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void initialState();
    void fromFileName_data();
    void fromFileName();
    void patternListSetsFactor();
    void typedPattern();
    void evenSpacing_data();
    void evenSpacing();
    void editsKeepStartDeltaEnd();
    void zeroPointsKeepDelta();
    void zeroPointsInAngleMode();
    void angleWithoutBraggSolution();
    void referenceFile_data();
    void referenceFile();
    void referenceFileWithoutEnergies();
    void unreadableReferenceFile();
    void referenceFileWithTooLongLine();
    void anglesWithoutEnergySkipped_data();
    void anglesWithoutEnergySkipped();
    void methodChoice();
    void patternsShownWhole_data();
    void patternsShownWhole();
};

// Other slots set only some of the fields and rely on these start values for the rest. They fit
// together as End = Start + Delta × NumOfPoints: 8000 + 1 × 1000 = 9000. Changing a default in the
// panel shifts the numbers expected further down.
void TestEOFSetup::initialState()
{
    EOFSetup e;
    QCOMPARE(e.objectName(), QStringLiteral("EngOfFilesSetup"));
    QCOMPARE(e.size(), QSize(476, 286));
    QVERIFY(e.FromFileName->isChecked());
    QVERIFY(e.EvenInAngle->isChecked());
    QCOMPARE(e.DisplayUnit->currentText(), QStringLiteral("eV"));
    QCOMPARE(e.DisplayUnit->count(), 3);
    QCOMPARE(e.Pattern->text(), QStringLiteral("(\\d|)\\d\\d\\d\\d_\\d\\d\\d\\d"));
    QCOMPARE(e.Factor->text(), QStringLiteral("1"));
    QCOMPARE(e.PatternList->count(), 9);
    QCOMPARE(e.PatternList->itemText(8), QStringLiteral("\\d_\\d\\d\\d\\d\\d\\dKeV"));
    QCOMPARE(e.Start->text(), QStringLiteral("8000"));
    QCOMPARE(e.Delta->text(), QStringLiteral("1"));
    QCOMPARE(e.End->text(), QStringLiteral("9000"));
    QCOMPARE(e.NumOfPoints->text(), QStringLiteral("1000"));
    QVERIFY(e.RefFilePath->isReadOnly());
    QCOMPARE(e.units.d, 3.13553);
    QVERIFY(e.refEnergies.isEmpty());
    // AnyFile lets the dialog return a name that does not exist, so the handler has to cope with a
    // file it cannot open; see unreadableReferenceFile().
    QCOMPARE(e.refDialog()->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(e.refDialog()->nameFilters().size(), 2);
}

void TestEOFSetup::fromFileName_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("factor");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("energy");

    // The optional first digit lets one pattern take four or five digits before the underscore.
    // Here "08979_5000" matches whole, the underscore becomes the decimal point, and 08979.5000 ×
    // 1 gives 8979.5.
    QTest::newRow("preset 0, five digits") << "(\\d|)\\d\\d\\d\\d_\\d\\d\\d\\d"
                                           << "1"
                                           << "/d/run_08979_5000.tif" << 0 << 8979.5;
    QTest::newRow("preset 0, four digits") << "(\\d|)\\d\\d\\d\\d_\\d\\d\\d\\d"
                                           << "1"
                                           << "/d/s8979_5000.tif" << 0 << 8979.5;
    // The leftmost match counts. The pattern wants exactly four digits before the underscore, so
    // in 12345_6789 it starts at the 2 and the leading 1 is lost.
    QTest::newRow("preset 1, first match") << "\\d\\d\\d\\d_\\d\\d\\d\\d"
                                           << "1"
                                           << "/d/a_12345_6789.tif" << 0 << 2345.6789;
    QTest::newRow("preset 2") << "\\d\\d\\d\\d_\\d\\d" << "1" << "/d/Cu8979_50.tif" << 0 << 8979.5;
    // The whole path is searched, not just the file name, so digits in a directory name can supply
    // the energy.
    QTest::newRow("preset 2 in the directory") << "\\d\\d\\d\\d_\\d\\d" << "1" << "/d/8979_50/x.tif" << 0 << 8979.5;
    QTest::newRow("preset 3, eV removed") << "\\d\\d\\d\\d_\\d\\deV" << "1" << "/d/img_8979_50eV.tif" << 0 << 8979.5;
    QTest::newRow("preset 4") << "\\d\\d\\d\\d\\.\\d\\d\\d\\d" << "1" << "/d/x8979.1234.tif" << 0 << 8979.1234;
    QTest::newRow("preset 5") << "\\d\\d\\d\\d\\.\\d\\d" << "1" << "/d/x8979.12y.img" << 0 << 8979.12;
    QTest::newRow("preset 6") << "\\d\\d\\d\\d\\.\\d\\deV" << "1" << "/d/x8979.12eV.img" << 0 << 8979.12;
    // The unit is dropped before the conversion and the factor turns keV into eV: "08_979500KeV"
    // becomes 08.979500 × 1000 = 8979.5.
    QTest::newRow("preset 7, KeV") << "\\d\\d_\\d\\d\\d\\d\\d\\dKeV"
                                   << "1000"
                                   << "/d/s_08_979500KeV.tif" << 0 << 8979.5;
    // File names are matched with regard to case, so "keV" is not found. The index stands in for
    // the number and is scaled like it: 3 × 1000 = 3000.
    QTest::newRow("preset 7, keV does not match") << "\\d\\d_\\d\\d\\d\\d\\d\\dKeV"
                                                  << "1000"
                                                  << "/d/s_08_979500keV.tif" << 3 << 3000.0;
    QTest::newRow("preset 8") << "\\d_\\d\\d\\d\\d\\d\\dKeV" << "1000" << "/d/9_123456KeV.tif" << 0 << 9123.456;
    QTest::newRow("no match gives the index") << "\\d\\d\\d\\d_\\d\\d" << "1" << "/d/plain.tif" << 7 << 7.0;
    // An expression that does not compile is treated like one that finds nothing: index 4 × factor
    // 2 = 8.
    QTest::newRow("invalid expression") << "(\\d" << "2" << "/d/8979_50.tif" << 4 << 8.0;
    // A factor of 0 or below is passed over, which leaves the number from the name unscaled.
    QTest::newRow("factor 0 is not applied") << "\\d\\d\\d\\d_\\d\\d" << "0" << "/d/8979_50.tif" << 0 << 8979.5;
    QTest::newRow("negative factor is not applied") << "\\d\\d\\d\\d_\\d\\d" << "-2" << "/d/8979_50.tif" << 0 << 8979.5;
}

void TestEOFSetup::fromFileName()
{
    QFETCH(QString, pattern);
    QFETCH(QString, factor);
    QFETCH(QString, file);
    QFETCH(int, index);
    QFETCH(double, energy);

    EOFSetup e;
    e.Pattern->setText(pattern);
    e.Factor->setText(factor);
    QVERIFY(nearlyEqual(e.energyOf(file, index), energy, 1e-12));
}

void TestEOFSetup::patternListSetsFactor()
{
    EOFSetup e;
    // Choosing an entry overwrites Factor along with Pattern: 1000 for the KeV patterns, 1 for
    // entry 3. A factor typed before the choice is therefore lost.
    e.PatternList->setCurrentIndex(7);
    QCOMPARE(e.Pattern->text(), e.PatternList->itemText(7));
    QCOMPARE(e.Factor->text(), QStringLiteral("1000"));
    e.PatternList->setCurrentIndex(3);
    QCOMPARE(e.Factor->text(), QStringLiteral("1"));
    e.PatternList->setCurrentIndex(8);
    QCOMPARE(e.Factor->text(), QStringLiteral("1000"));
    QCOMPARE(e.PatternList->count(), 9);
}

void TestEOFSetup::typedPattern()
{
    EOFSetup e;
    // For the factor the unit is recognised whatever its case, so "kEv" gives 1000, although file
    // names are matched with regard to case. The new pattern is appended as entry 9 and becomes
    // the current one.
    e.Pattern->setText(QStringLiteral("E\\d\\d\\d\\d\\d\\dkEv"));
    emit e.Pattern->editingFinished();
    QCOMPARE(e.Factor->text(), QStringLiteral("1000"));
    QCOMPARE(e.PatternList->count(), 10);
    QCOMPARE(e.PatternList->currentIndex(), 9);
    QCOMPARE(e.Pattern->text(), QStringLiteral("E\\d\\d\\d\\d\\d\\dkEv"));

    // A pattern already listed is selected, not added again.
    e.Pattern->setText(e.PatternList->itemText(2));
    emit e.Pattern->editingFinished();
    QCOMPARE(e.PatternList->count(), 10);
    QCOMPARE(e.PatternList->currentIndex(), 2);
    QCOMPARE(e.Factor->text(), QStringLiteral("1"));
}

// The unit column is the index in DisplayUnit: 0 for eV, 1 for keV, 2 for degrees. Start, Delta
// and End are in that unit, while the expected energy is in eV throughout.
void TestEOFSetup::evenSpacing_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<bool>("inEnergy");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("delta");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("num");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("energy");

    QTest::newRow("angle, image 0") << 0 << false << "8000" << "1" << "9000" << "1000" << 0 << 8000.0;
    // Steps even in the Bragg angle are uneven in energy. From 8000 to 9000 eV in 1000 steps the
    // first adds about 0.886 eV and the last about 1.129 eV, so image 500 lies below 8500.
    QTest::newRow("angle, image 1") << 0 << false << "8000" << "1" << "9000" << "1000" << 1 << 8000.885917995766;
    QTest::newRow("angle, image 500") << 0 << false << "8000" << "1" << "9000" << "1000" << 500 << 8469.74380300286;
    QTest::newRow("angle, image 999") << 0 << false << "8000" << "1" << "9000" << "1000" << 999 << 8998.871406444925;
    // NumOfPoints counts steps: image 1000 lands on End, and images 0 to 999 stop one step short
    // of it.
    QTest::newRow("angle, image 1000") << 0 << false << "8000" << "1" << "9000" << "1000" << 1000 << 9000.0;
    QTest::newRow("angle, keV") << 1 << false << "8" << "0.1" << "9" << "10" << 4 << 8371.298002506155;
    QTest::newRow("energy, image 0") << 0 << true << "8000" << "1" << "9000" << "1000" << 0 << 8000.0;
    QTest::newRow("energy, image 250") << 0 << true << "8000" << "1" << "9000" << "1000" << 250 << 8250.0;
    // 8 + 250 × 0.002 = 8.5 keV, handed out as 8500 eV.
    QTest::newRow("energy, keV") << 1 << true << "8" << "0.002" << "9" << "500" << 250 << 8500.0;
    // In degrees the fields already hold angles: 14 + 3 × 0.01 = 14.03°, which hc / (2 d sin θ)
    // turns into about 8155.29 eV. This row and the next differ only in the Even in choice, which
    // has no effect here.
    QTest::newRow("deg, whatever Even in") << 2 << true << "14" << "0.01" << "15" << "100" << 3 << 8155.288779300633;
    QTest::newRow("deg, Even in angle") << 2 << false << "14" << "0.01" << "15" << "100" << 3 << 8155.288779300633;
}

void TestEOFSetup::evenSpacing()
{
    QFETCH(int, unit);
    QFETCH(bool, inEnergy);
    QFETCH(QString, start);
    QFETCH(QString, delta);
    QFETCH(QString, end);
    QFETCH(QString, num);
    QFETCH(int, index);
    QFETCH(double, energy);

    EOFSetup e;
    e.FromFileNum->setChecked(true);
    // The unit is chosen before the edits are filled, so whatever a change of unit does to their
    // texts is overwritten by the row's values.
    e.DisplayUnit->setCurrentIndex(unit);
    (inEnergy ? e.EvenInEnergy : e.EvenInAngle)->setChecked(true);
    e.Start->setText(start);
    e.Delta->setText(delta);
    e.End->setText(end);
    e.NumOfPoints->setText(num);
    QVERIFY2(nearlyEqual(e.energyOf(QStringLiteral("/d/a8979_50.tif"), index), energy, 1e-12),
             qPrintable(QString::number(e.energyOf(QString(), index), 'g', 17)));
}

void TestEOFSetup::editsKeepStartDeltaEnd()
{
    EOFSetup e;
    // Finishing an edit recomputes one other field to keep Start, Delta, End and the number of
    // points consistent. A new End changes Delta: (9500 - 8000) / 1000 = 1.5.
    e.End->setText(QStringLiteral("9500"));
    emit e.End->editingFinished();
    QCOMPARE(e.Delta->text(), QStringLiteral("1.5"));
    // A new Start or Delta moves End and leaves the number of points alone: 8100 + 1.5 × 1000 =
    // 9600, then 8100 + 0.25 × 1000 = 8350.
    e.Start->setText(QStringLiteral("8100"));
    emit e.Start->editingFinished();
    QCOMPARE(e.End->text(), QStringLiteral("9600"));
    e.Delta->setText(QStringLiteral("0.25"));
    emit e.Delta->editingFinished();
    QCOMPARE(e.End->text(), QStringLiteral("8350"));
    // A new number of points keeps both ends and changes Delta: (8350 - 8100) / 3, written with
    // six significant digits, so three steps meet End only to within that rounding.
    e.NumOfPoints->setText(QStringLiteral("3"));
    emit e.NumOfPoints->editingFinished();
    QCOMPARE(e.Delta->text(), QStringLiteral("83.3333"));
}

// Delta would need a division by 0 here, so the panel logs a message and keeps the old step. Each
// edit has its own ignoreMessage(), because one entry covers one message and QTest fails the slot
// if it never comes.
void TestEOFSetup::zeroPointsKeepDelta()
{
    EOFSetup e;
    e.NumOfPoints->setText(QStringLiteral("0"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Num of points is 0")));
    emit e.NumOfPoints->editingFinished();
    QCOMPARE(e.Delta->text(), QStringLiteral("1"));
    e.End->setText(QStringLiteral("9500"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Num of points is 0")));
    emit e.End->editingFinished();
    QCOMPARE(e.Delta->text(), QStringLiteral("1"));
}

void TestEOFSetup::zeroPointsInAngleMode()
{
    EOFSetup e;
    e.FromFileNum->setChecked(true);
    e.NumOfPoints->setText(QStringLiteral("0"));
    // No angle step exists for 0 points, so the energy falls back to Start + index × Delta: 8000 +
    // 5 × 2 = 8010. Delta counts although its edit was not finished, because the text is read when
    // the energy is asked for.
    e.Delta->setText(QStringLiteral("2"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Num of points is 0")));
    const double v = e.energyOf(QString(), 5);
    QCOMPARE(v, 8010.0);
}

void TestEOFSetup::angleWithoutBraggSolution()
{
    // Below hc / 2d (about 1977 eV) the crystal reflects nothing.
    EOFSetup e;
    e.FromFileNum->setChecked(true);
    e.Start->setText(QStringLiteral("1000"));
    e.Delta->setText(QStringLiteral("10"));
    e.End->setText(QStringLiteral("2000"));
    e.NumOfPoints->setText(QStringLiteral("100"));
    // At 1000 eV the sine of the Bragg angle would have to be about 1.98, which no angle has. The
    // spacing in energy takes over: 1000 + 3 × 10 = 1030.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("No Bragg angle for 1000 eV")));
    const double v = e.energyOf(QString(), 3);
    QCOMPARE(v, 1030.0);
}

void TestEOFSetup::referenceFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("simple") << "ref_simple.dat";
    QTest::newRow("9809 after Offset") << "ref_9809.dat";
}

void TestEOFSetup::referenceFile()
{
    QFETCH(QString, file);
    const QString path = QFINDTESTDATA(QStringLiteral("../data/panels/") + file);
    QVERIFY(!path.isEmpty());

    EOFSetup e;
    // The dialog is not opened; emitting its signal runs the handler that a user's choice would
    // run.
    emit e.refDialog()->fileSelected(path);
    QCOMPARE(e.RefFilePath->text(), path);
    // Angles 14.5, 14.4, 14.3, 14.2 degrees; blank, "#", too short and non-numeric lines skipped.
    const QVector<double> expected = { 7896.341069666766, 7950.005251833331, 8004.428387160136, 8059.626504744841 };
    QCOMPARE(e.refEnergies.size(), expected.size());
    for (int i = 0; i < expected.size(); i++)
        QVERIFY(nearlyEqual(e.refEnergies.at(i), expected.at(i), 1e-12));

    e.FromRefFile->setChecked(true);
    QVERIFY(nearlyEqual(e.energyOf(QString(), 0), expected.at(0), 1e-12));
    QVERIFY(nearlyEqual(e.energyOf(QString(), 2), expected.at(2), 1e-12));
    // An index outside the list is held at its nearest end: 4 and 99 give the last of the four
    // energies, -1 the first. A series longer than its reference file thus repeats the last
    // energy.
    QVERIFY(nearlyEqual(e.energyOf(QString(), 4), expected.at(3), 1e-12));
    QVERIFY(nearlyEqual(e.energyOf(QString(), 99), expected.at(3), 1e-12));
    QVERIFY(nearlyEqual(e.energyOf(QString(), -1), expected.at(0), 1e-12));
}

void TestEOFSetup::referenceFileWithoutEnergies()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.dat"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("header only\n\n# nothing\n");
    f.close();

    EOFSetup e;
    emit e.refDialog()->fileSelected(path);
    QVERIFY(e.refEnergies.isEmpty());
    // With nothing to look up, the images are spaced by Delta in energy even though Even in angle
    // is still checked: image 12 gets 8000 + 12 × 1 = 8012.
    e.FromRefFile->setChecked(true);
    QCOMPARE(e.energyOf(QString(), 0), 8000.0);
    QCOMPARE(e.energyOf(QString(), 12), 8012.0);
}

// A good file is loaded first to show that a failed one changes nothing: path and energies stay
// those of the last file that was read, so the two keep matching.
void TestEOFSetup::unreadableReferenceFile()
{
    EOFSetup e;
    const QString good = QFINDTESTDATA("../data/panels/ref_simple.dat");
    emit e.refDialog()->fileSelected(good);
    QCOMPARE(e.refEnergies.size(), 4);

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Can't open ref file")));
    emit e.refDialog()->fileSelected(QStringLiteral("/nonexistent/ref.dat"));
    QCOMPARE(e.RefFilePath->text(), good);
    QCOMPARE(e.refEnergies.size(), 4);
}

void TestEOFSetup::referenceFileWithTooLongLine()
{
    EOFSetup e;
    const QString good = QFINDTESTDATA("../data/panels/ref_simple.dat");
    emit e.refDialog()->fileSelected(good);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.dat"));
    // A length one above maxLineLength is enough to turn the file down as a whole; the energies
    // loaded before are kept, not partly replaced.
    QVERIFY(writeLongLineFile(path, "1.0\n", maxLineLength + 1));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(longLineMessage(path)));
    emit e.refDialog()->fileSelected(path);
    QCOMPARE(e.RefFilePath->text(), good);
    QCOMPARE(e.refEnergies.size(), 4);
}

void TestEOFSetup::anglesWithoutEnergySkipped_data()
{
    // The angles fail for different reasons. The sine of 0 is 0, and -5 and 200 have a negative
    // sine and so a negative energy. In floating point the sine of 180° is not quite 0, so its
    // energy would be finite and only the range rules it out. 1e-320 is within the range, but
    // dividing by its tiny sine overflows.
    QTest::addColumn<QByteArray>("angle");
    QTest::newRow("nan") << QByteArray("nan");
    QTest::newRow("inf") << QByteArray("inf");
    QTest::newRow("-inf") << QByteArray("-inf");
    QTest::newRow("beyond the double range") << QByteArray("1e400");
    QTest::newRow("0 degrees") << QByteArray("0");
    QTest::newRow("180 degrees") << QByteArray("180");
    QTest::newRow("below 0") << QByteArray("-5");
    QTest::newRow("above 180") << QByteArray("200");
    QTest::newRow("energy beyond the double range") << QByteArray("1e-320");
}

void TestEOFSetup::anglesWithoutEnergySkipped()
{
    // An angle that gives no finite, positive energy is no image's energy: it is skipped with
    // one line naming the file and the first such line, twice here, and the others stay in order.
    QFETCH(QByteArray, angle);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("angles.dat"));
    QVERIFY(writeTestFile(path, "angles\n10\n" + angle + "\n12\n" + angle + " 1\n"));
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable(QStringLiteral("Skipped 2 angle(s) that give no energy (not finite, not "
                                                   "between 0 and 180 degrees), the first on line 3 of %1")
                                        .arg(path)));
    EOFSetup e;
    emit e.refDialog()->fileSelected(path);
    QCOMPARE(e.refEnergies.size(), 2);
    // hc / (2 d sin θ) with d = 3.13553 Å at 10° and 12°.
    QVERIFY(nearlyEqual(e.refEnergies.at(0), 11385.58397529119, 1e-9));
    QVERIFY(nearlyEqual(e.refEnergies.at(1), 9509.25799894578, 1e-9));
}

void TestEOFSetup::methodChoice()
{
    EOFSetup e;
    emit e.refDialog()->fileSelected(QFINDTESTDATA("../data/panels/ref_simple.dat"));
    // One name and one index go through the three methods below. Even in energy makes the spacing
    // a plain sum, 8000 + 2 × 1 = 8002; it does not affect the energy taken from the name, and the
    // reference file gives its third entry.
    e.EvenInEnergy->setChecked(true);
    const QString name = QStringLiteral("/d/8979_5000.tif");
    QCOMPARE(e.energyOf(name, 2), 8979.5);
    e.FromFileNum->setChecked(true);
    QCOMPARE(e.energyOf(name, 2), 8002.0);
    e.FromRefFile->setChecked(true);
    QVERIFY(nearlyEqual(e.energyOf(name, 2), 8004.428387160136, 1e-12));
    // The reference energies outlive a change of method.
    e.FromFileName->setChecked(true);
    e.FromRefFile->setChecked(true);
    QCOMPARE(e.refEnergies.size(), 4);
}

void TestEOFSetup::patternsShownWhole_data()
{
    addLanguageRows();
}

// Each preset pattern, and one the user types, is shown whole in the pattern list.
void TestEOFSetup::patternsShownWhole()
{
    QFETCH(bool, japanese);
    DesktopFont font;
    Language language(japanese);
    QVERIFY(language.ok());
    // Built while the row's language is in force; leave() follows once the constructor has run.
    EOFSetup e;
    language.leave();
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    // With 26 characters this pattern is longer than the default one with 22, so the list has to
    // make room for an entry added after the panel is shown.
    e.Pattern->setText(QStringLiteral("\\d\\d\\d\\d\\d_\\d\\d\\d\\d\\d\\dKeV"));
    emit e.Pattern->editingFinished();
    QCOMPARE(e.PatternList->count(), 10);
    // Lets layout work still pending from the new entry finish before widths are measured.
    QCoreApplication::processEvents();
    QComboBox *list = e.PatternList;
    for (int i = 0; i < list->count(); ++i) {
        list->setCurrentIndex(i);
        // The style tells how much of the combo box is left for text once frame and arrow are
        // taken off. initFrom() copies the widget's current rectangle, so the panel must be shown
        // and laid out by now.
        QStyleOptionComboBox opt;
        opt.initFrom(list);
        const QRect field
            = list->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, list);
        QVERIFY2(field.width() >= list->fontMetrics().horizontalAdvance(list->itemText(i)),
                 qPrintable(list->itemText(i)));
    }
}

QTEST_MAIN(TestEOFSetup)
#include "tst_eofsetup.moc"
