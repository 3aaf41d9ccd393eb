/*
 * Tests the row widget that holds one reference spectrum for the LCF fit, from its layout and
 * defaults to the fit result it displays. A synthetic step edge, written to a file in
 * initTestCase, feeds most of the tests: XFS->load reads it, the row normalises the points, and
 * snapshot() hands the curves and the energy offset to AnalyzeProc. The fraction and amount that
 * the worker reports go back through setFraction and showAmount. The tests share the temporary
 * folder and stepFile, but build their own rows, so no row state passes from one test to the next.
 */
#include "analysis/AnalyzeProc.h"
#include "panels/LCFReference.h"
#include "app/Startup.h"
#include "support/TestSupport.h"

#include <QButtonGroup>
#include <QFile>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTranslator>
#include <QtTest>

namespace {

// A step edge: 0 below 8980 eV, 1 from 8990 eV, 0.5 at 8985; points every 5 eV over 8800..9200.
// Both base lines are flat, so the curves of the reference are its own values.
QString writeStepReference(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // An empty name reports the failure; initTestCase checks for it before a test can use the
    // file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return QString();
    // The stream is declared after the file and so destroyed before it: its buffer is flushed
    // while the file is still open, and the text is complete when the caller gets the path.
    QTextStream out(&f);
    // Both ends are included, so there are (9200 - 8800) / 5 + 1 = 81 points, the count that the
    // tests below expect.
    for (int e = 8800; e <= 9200; e += 5)
        out << e << ' ' << (e < 8985 ? 0.0 : e == 8985 ? 0.5 : 1.0) << '\n';
    return path;
}

} // namespace

class TestLCFReference : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    // Set in initTestCase and only read afterwards. The file lives in tmp, which deletes its
    // folder when the test object goes.
    QString stepFile;

private slots:
    void initTestCase()
    {
        initTestGlobals();
        rejectModalDialogs();
        QVERIFY(tmp.isValid());
        stepFile = writeStepReference(tmp, QStringLiteral("step.dat"));
        QVERIFY(!stepFile.isEmpty());
    }

    // Pins the state and look of a row before anything is loaded. Sizes, style strings and label
    // texts, with their padding spaces, are compared exactly, so a deliberate change of the layout
    // has to be made here too.
    void freshRow()
    {
        LCFReference row;
        QCOMPARE(row.objectName(), QStringLiteral("LCFReference"));
        QCOMPARE(row.windowTitle(), QStringLiteral("LCFReference"));
        QCOMPARE(row.size(), QSize(1092, 25));
        QCOMPARE(row.gridLayout->spacing(), 3);
        QCOMPARE(row.gridLayout->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(row.DeltaE->text(), QStringLiteral("0"));
        QVERIFY(!row.IsVictreen->isChecked());
        QCOMPARE(row.IsVictreen->text(), QStringLiteral("Victreen"));
        QVERIFY(row.R->text().isEmpty());
        QVERIFY(row.T->text().isEmpty());
        QVERIFY(row.Show->text().isEmpty());
        QVERIFY(row.shifted);
        QCOMPARE(row.shift, 0.0);
        QCOMPARE(row.eCorr, 0.0);
        QCOMPARE(row.fraction, 0.0);
        QVERIFY(row.points.isEmpty());
        // The row is never shown in this test, so isVisible() would be false for its children
        // whatever their own state. isHidden() ignores the unshown parent.
        QVERIFY(!row.XFS->isHidden() && !row.XFS->Use->isHidden()); // the picker shows its "Use" box
        QVERIFY(row.XFS->Use->isChecked());
        QVERIFY(!row.XFS->loaded);
        QVERIFY(!row.isUsed());

        // grid columns, left to right
        const QList<QWidget *> order = {row.XFS,    row.label_4,    row.DeltaE, row.label,   row.DMut,
                                        row.label_2, row.MidE,      row.label_3, row.IsVictreen, row.R,
                                        row.label_5, row.label_6,   row.T,      row.Show};
        for (int c = 0; c < order.size(); ++c)
            QCOMPARE(row.gridLayout->itemAtPosition(0, c)->widget(), order.at(c));
        const QStringList labels = {"  dE [eV]", "dMut", "at", "[eV]  ", "[%]  ", "mut"};
        const QList<QLabel *> labelWidgets
            = {row.label_4, row.label, row.label_2, row.label_3, row.label_5, row.label_6};
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(labelWidgets.at(i)->text(), labels.at(i));

        QCOMPARE(row.R->maximumWidth(), 60);
        QCOMPARE(row.T->maximumWidth(), 80);
        QCOMPARE(row.DeltaE->maximumWidth(), 60);
        QCOMPARE(row.DMut->maximumWidth(), 80);
        QCOMPARE(row.MidE->maximumWidth(), 80);
        // Qt gives AlignTrailing the same value as AlignRight, so naming both doesn't change the
        // result.
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter;
        QCOMPARE(row.R->alignment(), right);
        QCOMPARE(row.T->alignment(), right);
        QCOMPARE(row.DeltaE->alignment(), right);
        QCOMPARE(row.R->styleSheet(), QStringLiteral("background-color: rgb(255, 254, 210);"));
        QCOMPARE(row.T->styleSheet(), QStringLiteral("background-color: rgb(255, 254, 210);"));
        QCOMPARE(row.DMut->styleSheet(), QStringLiteral("background-color: rgb(240, 240, 240);"));
        QCOMPARE(row.MidE->styleSheet(), QStringLiteral("background-color: rgb(240, 240, 240);"));
        QCOMPARE(row.XFS->minimumHeight(), 21);
        QCOMPARE(row.XFS->frameShape(), QFrame::NoFrame);
        QCOMPARE(row.XFS->frameShadow(), QFrame::Raised);

        // tab order R, T, DMut, MidE, Show, DeltaE
        const QList<QWidget *> tabs = {row.R, row.T, row.DMut, row.MidE, row.Show, row.DeltaE};
        // Compares neighbours, so the loop ends one short of the list: six fields make five pairs.
        // The focus chain also runs through widgets that can't take the focus, such as labels, and
        // the inner loop steps over those before comparing.
        for (int i = 0; i + 1 < tabs.size(); ++i) {
            QWidget *w = tabs.at(i)->nextInFocusChain();
            while (w && w->focusPolicy() == Qt::NoFocus)
                w = w->nextInFocusChain();
            QCOMPARE(w, tabs.at(i + 1));
        }
    }

    void maps()
    {
        // A QPointer turns null when its object is deleted, so the two can be checked after the
        // row has gone. The first map is shown to have no parent, so Qt's parent ownership would
        // not delete it; the row has to.
        QPointer<Analyzed2DRes> m0, m1;
        {
            LCFReference row;
            QCOMPARE(row.maps.size(), 2);
            QCOMPARE(row.maps.at(0)->name, QStringLiteral("LCF Ref 1"));
            QCOMPARE(row.maps.at(1)->name, QStringLiteral("LCF Ref 2"));
            QVERIFY(!row.maps.at(0)->parent());
            m0 = row.maps.at(0);
            m1 = row.maps.at(1);
        }
        QVERIFY(m0.isNull()); // released with the row
        QVERIFY(m1.isNull());
    }

    void setFraction_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("shown");
        QTest::newRow("half") << 0.5 << "50.00";
        // The fraction is shown as a percentage with two decimals, padded on the left to five
        // characters: 0.0123 becomes 1.23, which is four long and gets one space. 100.00 is
        // already longer and stays as it is.
        QTest::newRow("five wide") << 0.0123 << " 1.23";
        QTest::newRow("whole") << 1.0 << "100.00";
        QTest::newRow("negative") << -0.25 << "-25.00";
        QTest::newRow("zero") << 0.0 << " 0.00";
    }

    void setFraction()
    {
        QFETCH(double, x);
        QFETCH(QString, shown);
        LCFReference row;
        row.setFraction(x);
        QCOMPARE(row.R->text(), shown);
        QCOMPARE(row.fraction, x);
    }

    void showAmount_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("shown");
        QTest::newRow("six digits") << 0.000123456789 << "0.000123457";
        QTest::newRow("exponent") << 1.5e-7 << "1.5e-07";
        // Six significant digits in the 'g' format, which turns to an exponent when the power of
        // ten is below -4 or reaches the precision. 1234567 has power 6 and switches;
        // 0.000123456789 has power -4 and just stays plain.
        QTest::newRow("large") << 1234567.0 << "1.23457e+06";
        QTest::newRow("plain") << 0.75 << "0.75";
    }

    void showAmount()
    {
        QFETCH(double, x);
        QFETCH(QString, shown);
        LCFReference row;
        row.showAmount(x);
        QCOMPARE(row.T->text(), shown);
        QCOMPARE(row.fraction, 0.0); // the amount is only shown
    }

    void loadingAFile()
    {
        LCFReference row;
        QSignalSpy selected(&row, &LCFReference::newFileSelected);
        row.XFS->load(stepFile);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(row.points.size(), 81);
        QVERIFY(row.XFS->loaded);
        QVERIFY(row.isUsed());
        QCOMPARE(row.pre.linear, 1); // straight lines while the box is unchecked
        // flat lines 0 and 1 around the edge: the jump is about 1 and the edge lies in the step
        QVERIFY(row.dMut > 0.9 && row.dMut < 1.1);
        QVERIFY(row.edge >= 8980 && row.edge <= 8990);
        QCOMPARE(row.DMut->text(), QString::number(row.dMut, 'g', 6));
        QCOMPARE(row.MidE->text(), QString::number(row.edge, 'g', 6));
        QCOMPARE(row.preBaseDoubleNormalized.points.size(), 81);
    }

    // A name that cannot be read is announced by the picker like any other; the row must not
    // count it as a loaded reference, neither on a fresh row nor after a good file.
    void failedReadIsNotUsed_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("used");
        QTest::newRow("missing file") << QStringList{"missing.dat"} << false;
        QTest::newRow("file without points") << QStringList{"empty.dat"} << false;
        QTest::newRow("good file") << QStringList{"step.dat"} << true;
        // The order matters here: the points of the good file must not keep the row in use once a
        // later read has failed.
        QTest::newRow("good then missing") << QStringList{"step.dat", "missing.dat"} << false;
        QTest::newRow("missing then good") << QStringList{"missing.dat", "step.dat"} << true;
    }

    void failedReadIsNotUsed()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, used);
        // This file exists and opens but holds no numbers, which is a different failure from
        // missing.dat, which is never created. It is written again for each data row, since the
        // test function runs once per row.
        QFile empty(tmp.filePath(QStringLiteral("empty.dat")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.write("# nothing here\n");
        empty.close();

        LCFReference row;
        QSignalSpy selected(&row, &LCFReference::newFileSelected);
        for (const QString &f : files)
            row.XFS->load(tmp.filePath(f));
        QCOMPARE(selected.count(), files.size()); // announced in every case
        QCOMPARE(row.XFS->Selected->text(), tmp.filePath(files.last()));
        QCOMPARE(row.isUsed(), used);
        // The snapshot must agree with isUsed(), because the fit sees only the snapshot and not
        // the widget.
        QCOMPARE(row.snapshot(2).used, used);
    }

    void useBox()
    {
        LCFReference row;
        row.XFS->load(stepFile);
        QVERIFY(row.use);
        row.XFS->Use->setChecked(false);
        QVERIFY(!row.use);
        QVERIFY(!row.isUsed());
        QVERIFY(!row.snapshot(0).used);
        // The changes above were made by code; the shown window and the click take the user's way
        // to the same state.
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QTest::mouseClick(row.XFS->Use, Qt::LeftButton);
        QVERIFY(row.XFS->Use->isChecked());
        QVERIFY(row.use);
        QVERIFY(row.snapshot(0).used);
    }

    // Clear empties the displayed name only. The 81 points stay in the row and still go to the
    // fit, so an empty name must not be taken to mean that no reference is loaded.
    void clearingThePickerKeepsTheReference()
    {
        LCFReference row;
        row.XFS->load(stepFile);
        QTest::mouseClick(row.XFS->Clear, Qt::LeftButton);
        QVERIFY(row.XFS->Selected->text().isEmpty());
        QCOMPARE(row.points.size(), 81);
        QVERIFY(row.isUsed());
        QVERIFY(row.snapshot(0).used);
    }

    void editingDeltaE_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("dE");
        QTest::newRow("number") << "2.5" << 2.5;
        QTest::newRow("negative") << "-1.25" << -1.25;
        // Text that is no number, like an empty field, sets the offset to 0 and does not keep the
        // previous one.
        QTest::newRow("not a number") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }

    void editingDeltaE()
    {
        QFETCH(QString, typed);
        QFETCH(double, dE);
        LCFReference row;
        // With a start value of 0, the two cases that expect 0 would pass even if the edit did
        // nothing.
        row.shift = row.eCorr = 7; // anything the edit must replace
        QSignalSpy spy(&row, &LCFReference::newDeltaE);
        row.DeltaE->clear();
        QTest::keyClicks(row.DeltaE, typed);
        QTest::keyClick(row.DeltaE, Qt::Key_Return);
        // The five keys of -1.25 and the Return give one signal between them, so the offset is
        // taken over when the edit ends and not at each keystroke.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(row.shift, dE);
        QCOMPARE(row.eCorr, dE);
        QVERIFY(row.shifted);
    }

    void victoreenBox()
    {
        LCFReference empty;
        empty.IsVictreen->setChecked(true); // nothing loaded: nothing to normalise
        QVERIFY(empty.points.isEmpty());
        QVERIFY(empty.preBaseDoubleNormalized.points.isEmpty());
        // The box is checked, yet the line type keeps its default of 1: without points the toggle
        // doesn't get as far as the normalisation.
        QCOMPARE(empty.pre.linear, 1);

        LCFReference row;
        row.XFS->load(stepFile);
        // A text that no number format could produce, so finding it again after the click proves
        // that nothing wrote to the field.
        row.DMut->setText(QStringLiteral("untouched"));
        QSignalSpy selected(&row, &LCFReference::newFileSelected);
        QTest::mouseClick(row.IsVictreen, Qt::LeftButton);
        QVERIFY(row.IsVictreen->isChecked());
        QCOMPARE(row.pre.linear, 0); // normalised again with Victoreen lines
        QCOMPARE(row.post.linear, 0);
        QCOMPARE(row.DMut->text(), QStringLiteral("untouched")); // fields are not refreshed
        QCOMPARE(selected.count(), 0);
        row.IsVictreen->setChecked(false);
        QCOMPARE(row.pre.linear, 1);
    }

    // The cases that count as yes are an empty text, vic in upper, lower or mixed case, and a
    // number above zero: 12 checks the box, while 0 and -1 don't. The whole text has to match, so
    // victoreen is a no although it begins with vic.
    void setStd_data()
    {
        QTest::addColumn<QString>("isVic");
        QTest::addColumn<bool>("victoreen");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("VIC") << "VIC" << true;
        QTest::newRow("vic") << "vic" << true;
        QTest::newRow("Vic") << "Vic" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("12") << "12" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("no") << "no" << false;
        QTest::newRow("-1") << "-1" << false;
        QTest::newRow("victoreen") << "victoreen" << false;
    }

    void setStd()
    {
        QFETCH(QString, isVic);
        QFETCH(bool, victoreen);
        LCFReference row;
        // Unchecked first, so that the checked box seen after setStd is the work of setStd and not
        // the default of a fresh row.
        row.XFS->setUse(false);
        QSignalSpy deltaSpy(&row, &LCFReference::newDeltaE);
        QSignalSpy selected(&row, &LCFReference::newFileSelected);
        // An offset used nowhere in this test, so a slot that never ran can't be mistaken for one
        // that saw 0.
        double shiftWhenRead = -99;
        // Runs inside setStd at the moment the file is announced, which makes the order of its
        // steps visible: the file is read first, and the new offset is stored after that.
        connect(&row, &LCFReference::newFileSelected, [&] { shiftWhenRead = row.shift; });

        row.setStd(true, 2.5, stepFile, isVic);
        QCOMPARE(row.IsVictreen->isChecked(), victoreen);
        QCOMPARE(row.pre.linear, victoreen ? 0 : 1);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(shiftWhenRead, 0.0); // the file is read with the previous ΔE in force
        QCOMPARE(row.XFS->Selected->text(), stepFile);
        QVERIFY(row.XFS->Use->isChecked());
        QVERIFY(row.use);
        QCOMPARE(row.shift, 2.5);
        QCOMPARE(row.eCorr, 2.5);
        QCOMPARE(row.DeltaE->text(), QStringLiteral("2.5"));
        // An edit by the user emits newDeltaE but setStd does not, so a listener can't count on
        // the signal to learn of an offset set this way.
        QCOMPARE(deltaSpy.count(), 0);
        QVERIFY(row.isUsed());

        row.setStd(false, 1.0 / 3, stepFile, QStringLiteral("0"));
        QVERIFY(!row.XFS->Use->isChecked());
        QVERIFY(!row.use);
        // The field shows six significant digits while shift keeps the full 1/3. Reading the
        // offset back from the text would lose precision.
        QCOMPARE(row.DeltaE->text(), QStringLiteral("0.333333"));
        QCOMPARE(row.shift, 1.0 / 3);
        QVERIFY(!row.snapshot(0).used);
    }

    // What the analysis gets: the row's used state and curves, the ΔE in force, and lookups
    // that place a reference point stored at x at the fitting energy x − ΔE exactly once,
    // whether the offset was set before or after the file was read.
    void snapshotForTheEngine()
    {
        LCFReference before; // ΔE typed, then the file read
        before.DeltaE->setText(QStringLiteral("2"));
        // setText() doesn't end an edit as the Return key does, so the handler is called by hand
        // to take the typed offset over.
        before.editedDeltaE();
        before.XFS->load(stepFile);

        LCFReference after; // file read, then ΔE set as a script does
        after.setStd(true, 2.0, stepFile, QStringLiteral("0"));

        for (LCFReference *row : {&before, &after}) {
            const LCFRefSnapshot s = row->snapshot(3);
            QCOMPARE(s.row, 3);
            QVERIFY(s.used);
            QCOMPARE(s.deltaE, 2.0);
            QCOMPARE(s.minX, 8800.0);
            QCOMPARE(s.maxX, 9200.0);
            // The window is the reference's own range moved to fitting energies: 8800 - 2 = 8798
            // and 9200 - 2 = 9198.
            QCOMPARE(s.windowStart(), 8798.0);
            QCOMPARE(s.windowEnd(), 9198.0);
            QCOMPARE(s.preBase.points.size(), 81);
            // flat base lines 0 and 1: the double-normalised curve is the stored value itself
            QVERIFY(nearlyEqual(s.doubleNormalizedPreBase(8900 - 2), 0.0, 1e-9));
            // This point, unlike those on the flat parts, notices a wrong offset. Applied twice it
            // would read the curve at 8987 and give 0.7; left out it would read 8983 and give 0.3.
            QVERIFY(nearlyEqual(s.doubleNormalizedPreBase(8985 - 2), 0.5, 1e-9));
            QVERIFY(nearlyEqual(s.doubleNormalizedPreBase(9100 - 2), 1.0, 1e-9));
            // 8982.5 lies halfway between the stored points 8980 with 0 and 8985 with 0.5, so
            // linear interpolation gives 0.25.
            QVERIFY(nearlyEqual(s.doubleNormalizedPreBase(8982.5 - 2), 0.25, 1e-9));
        }
        // a snapshot is a copy: later edits of the row don't reach it
        const LCFRefSnapshot s = after.snapshot(0);
        after.XFS->Use->setChecked(false);
        after.DeltaE->setText(QStringLiteral("5"));
        after.editedDeltaE();
        QVERIFY(s.used);
        QCOMPARE(s.deltaE, 2.0);
    }

    // End to end through the worker: of three rows only the one with a file that was read and
    // a checked "Use" box is fitted; the sample is that reference itself, so its coefficient is
    // 1 and its amount the sample's edge jump, and the row shows the result it is named by.
    void onlyUsedRowsAreFitted()
    {
        LCFReference good, unused, unreadable;
        good.XFS->load(stepFile);
        unused.XFS->load(stepFile);
        unused.XFS->setUse(false);
        unreadable.XFS->load(tmp.filePath(QStringLiteral("no-such-file.dat")));
        QVERIFY(unreadable.XFS->Use->isChecked());

        XafsSpectrum sample;
        QVERIFY(sample.load(stepFile));
        sample.normalize(1);
        QVERIFY(sample.dMut > 0);

        // Each snapshot carries its own row number. The good one is row 1 between two that drop
        // out, so a result that reported its position among the fitted references, 0, would differ
        // from the row number the test expects.
        const LCFRefSnapshots refs = {unreadable.snapshot(0), good.snapshot(1), unused.snapshot(2)};
        AnalyzeProc worker;
        QSignalSpy done(&worker, &AnalyzeProc::finished);
        QSignalSpy shown(&worker, &AnalyzeProc::fractionFound);
        // Called directly and not through a thread, so both signals have been sent when it returns
        // and the spies need no waiting. The 41 must come back as r.request, which ties a result
        // to the call that asked for it.
        worker.analyzeSpectrumByLCF(sample, refs, 41, 8850, 9150, SuggestElm());
        QCOMPARE(done.count(), 1);
        const LCFResult r = done.at(0).at(0).value<LCFResult>();
        QCOMPARE(r.request, quint64(41));
        QCOMPARE(r.status, LCFResult::Fitted);
        QCOMPARE(r.rows, QVector<int>{1});
        QCOMPARE(r.coef.size(), 1);
        // The amount is the sample's edge jump shared out by the coefficient, so a coefficient of
        // 1 leaves the whole jump.
        QVERIFY(nearlyEqual(r.coef.at(0), 1.0, 1e-9));
        QVERIFY(nearlyEqual(r.amount.at(0), sample.dMut, 1e-9));

        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(1).toInt(), 1);
        // Same order as the snapshots above, so the reported row number can be used as the index.
        // The signal's arguments 1, 2 and 3 are the row, the fraction and the amount.
        LCFReference *byRow[] = {&unreadable, &good, &unused};
        LCFReference *row = byRow[shown.at(0).at(1).toInt()];
        row->setFraction(shown.at(0).at(2).toDouble());
        row->showAmount(shown.at(0).at(3).toDouble());
        QCOMPARE(good.R->text(), QStringLiteral("100.00"));
        QCOMPARE(good.T->text(), QString::number(sample.dMut, 'g', 6));
        QVERIFY(unreadable.R->text().isEmpty());
    }

    // The panel puts every row's Show radio and its four own radios into one group; scripts
    // address them by id (rows 0 to 3, then ShowDMuT, ShowRest, ShowRatio, ShowZ at 4 to 7).
    void showButtonIdsStayUnique()
    {
        constexpr int rows = 40;
        QSet<int> ids;
        for (int r = 0; r < rows; ++r) {
            const int id = lcfShowButtonId(r);
            QVERIFY(!ids.contains(id));
            // The ids of the panel's own radios lie in the middle of the number range, so row ids
            // have to leave a gap there. The next check maps each id back to its row.
            QVERIFY(id < lcfPanelRadioFirstId || id >= lcfPanelRadioFirstId + lcfPanelRadioCount);
            QCOMPARE(lcfRowOfShowButtonId(id, rows), r);
            ids.insert(id);
        }
        for (int r = 0; r < 4; ++r)
            QCOMPARE(lcfShowButtonId(r), r); // the four rows of a fresh panel keep their ids
        // The fifth row is the first to jump over the panel's ids 4 to 7: 4 + 4 = 8.
        QCOMPARE(lcfShowButtonId(4), 8);
        for (int id = 4; id <= 7; ++id)
            QCOMPARE(lcfRowOfShowButtonId(id, rows), -1);
        // QButtonGroup::checkedId() returns -1 when no button is checked, so this value does
        // arrive and must not name a row.
        QCOMPARE(lcfRowOfShowButtonId(-1, rows), -1);
        // An id counts as a row only while that row exists, so the caller has to pass the current
        // number of rows.
        QCOMPARE(lcfRowOfShowButtonId(8, 4), -1); // no fifth row yet
        QCOMPARE(lcfRowOfShowButtonId(8, 5), 4);

        // in a real group: six rows and the panel's four radios, every id names one button
        QButtonGroup group;
        QList<LCFReference *> refRows;
        for (int r = 0; r < 6; ++r) {
            // The rows have no parent and QButtonGroup doesn't own its buttons, so they are
            // deleted at the end of the test.
            refRows << new LCFReference;
            group.addButton(refRows.last()->Show, lcfShowButtonId(r));
        }
        QRadioButton panel[lcfPanelRadioCount];
        for (int i = 0; i < lcfPanelRadioCount; ++i)
            group.addButton(&panel[i], lcfPanelRadioFirstId + i);
        refRows.at(4)->Show->setChecked(true);
        QCOMPARE(lcfRowOfShowButtonId(group.checkedId(), refRows.size()), 4);
        // The group is exclusive by default, so this unchecks the Show button of row 4. The
        // checked id goes from 8 to 4, which belongs to the panel and gives row -1.
        panel[0].setChecked(true); // ShowDMuT
        QCOMPARE(group.checkedId(), 4);
        QCOMPARE(lcfRowOfShowButtonId(group.checkedId(), refRows.size()), -1);
        for (int r = 0; r < 6; ++r)
            QCOMPARE(group.button(lcfShowButtonId(r)), refRows.at(r)->Show);
        for (int i = 0; i < lcfPanelRadioCount; ++i)
            QCOMPARE(group.button(lcfPanelRadioFirstId + i), &panel[i]);
        qDeleteAll(refRows);
    }

    void japanese()
    {
        QTranslator translator;
        QVERIFY(installTranslation(translator));
        // Built after the translator is installed, so that texts looked up in the constructor come
        // out translated.
        LCFReference row;
        QCOMPARE(row.IsVictreen->text(), QStringLiteral("ビクトリーン"));
        QCOMPARE(row.label_2->text(), QStringLiteral("位置"));
        const QString dir = qEnvironmentVariable("SORBENTINE_GRAB_DIR");
        if (!dir.isEmpty()) {
            row.XFS->load(stepFile);
            row.show();
            QVERIFY(row.grab().save(dir + QStringLiteral("/LCFReference_ja.png")));
        }
        // Removed before grab() runs, whose picture is that of the untranslated row.
        QCoreApplication::removeTranslator(&translator);
    }

    void grab()
    {
        LCFReference row;
        row.XFS->Select->setText(QStringLiteral("Select Ref1"));
        row.setStd(true, 1.5, stepFile, QStringLiteral("0"));
        // Shown as 45.67, and the amount below as 0.123457.
        row.setFraction(0.4567);
        row.showAmount(0.123456789);
        row.show();
        const QImage img = row.grab().toImage();
        QVERIFY(!img.isNull());
        // Without the variable the test still checks that the row can be drawn; the file is saved
        // only when a folder is named.
        const QString dir = qEnvironmentVariable("SORBENTINE_GRAB_DIR");
        if (!dir.isEmpty())
            QVERIFY(img.save(dir + QStringLiteral("/LCFReference.png")));
    }
};

QTEST_MAIN(TestLCFReference)
#include "tst_lcfreference.moc"
