/*
 * Checks a row of controls for one element by itself: the values, texts and layout it starts with,
 * how typed text becomes numbers, and the result maps it holds. QTest runs the private slots in
 * the order they are declared and calls a slot such as stdRatio() once for each row that
 * stdRatio_data() adds. Each test builds an ElemCtrl of its own, so no edit carries over. Return
 * in StdRatio stores a number in a member, while snapshot() turns the texts of other edits into a
 * separate value. The last two slots can also save pictures.
 */
#include "panels/ElemCtrl.h"
#include "app/Startup.h"
#include "support/TestSupport.h"

#include <QPointer>
#include <QTranslator>
#include <QtTest>

namespace {

// styleSheet() is compared as a string, character for character, so a change of spacing in the
// widget's style fails the test even if the colour stays the same.
const QString yellow = QStringLiteral("background-color: rgb(255, 255, 231);");

// Replaces the text of an edit as a user would. The closing Return makes QLineEdit emit
// editingFinished, which setText() alone does not do.
void typeAndEnter(QLineEdit *edit, const QString &text)
{
    // Without the clearing, the keys would land after the old text: StdRatio starts as "1.0", so
    // typing 2.5 would give "1.02.5".
    edit->selectAll();
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

class TestElemCtrl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    // The numbers kept in members and the texts shown in the edits are separate: this slot checks
    // the members, such as ratio = 1.0, and editsAndLabels() checks the texts.
    void freshRow()
    {
        ElemCtrl row;
        QCOMPARE(row.objectName(), QStringLiteral("ElemCtrl"));
        QCOMPARE(row.windowTitle(), QStringLiteral("Frame"));
        QCOMPARE(row.frameShape(), QFrame::NoFrame);
        QVERIFY(!row.parent());
        QCOMPARE(row.Z, 0);
        QCOMPARE(row.edge, 0);
        QCOMPARE(row.dMut, 0.0);
        QCOMPARE(row.ratio, 1.0);
        QCOMPARE(row.stdRatio, 1.0);
        QCOMPARE(row.muPlus, 0.0);
        QCOMPARE(row.muMinus, 0.0);
        QVERIFY(!row.MainTarget->isChecked());
        QVERIFY(!row.Show->isChecked());
        QVERIFY(row.NoNeg->isChecked());
        QVERIFY(row.Use->isChecked());
        QCOMPARE(row.MainTarget->text(), QStringLiteral("Target"));
        QCOMPARE(row.Show->text(), QStringLiteral("Show"));
        QCOMPARE(row.NoNeg->text(), QStringLiteral("No Neg"));
        QCOMPARE(row.Use->text(), QStringLiteral("Use"));

        auto *grid = qobject_cast<QGridLayout *>(row.layout());
        QVERIFY(grid);
        QCOMPARE(grid->contentsMargins(), QMargins(0, 0, 0, 0));
        // The list is the left-to-right order of the row. Entry c belongs in grid column c + 1, so
        // MainTarget is expected in column 1 and Show, entry 34, in column 35. A widget inserted
        // into the row shifts those after it and needs its place here too.
        const QList<QWidget *> cols = {
            row.MainTarget, row.Name,     row.No,       row.Eng,     row.label,    row.line_4,   row.label_4,
            row.PrePostDE,  row.label_5,  row.Th,       row.line,    row.label_2,  row.DMuT,     row.RatioLabel,
            row.Ratio,      row.line_5,   row.label_6,  row.DE,      row.label_7,  row.line_2,   row.label_8,
            row.ROIs,       row.ROIe,     row.label_9,  row.label100, row.ThDMut,  row.NoNeg,    row.ROI,
            row.NROI,       row.line_6,   row.label_3,  row.StdRatio, row.Use,     row.line_3,   row.Show};
        QCOMPARE(cols.size(), 35);
        for (int c = 0; c < cols.size(); ++c)
            QCOMPARE(grid->itemAtPosition(0, c + 1)->widget(), cols.at(c));
        for (QFrame *line : {row.line_4, row.line, row.line_5, row.line_2, row.line_6, row.line_3})
            QCOMPARE(line->frameShape(), QFrame::VLine);
    }

    // Each row names a child by its objectName and gives the text it starts with. Yellow does not
    // imply read-only: DE, ROI and NROI are yellow and can be edited, while Name, No, DMuT and
    // Ratio are yellow and read-only.
    void editsAndLabels_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("style");
        QTest::newRow("Name") << "Name" << "H" << true << yellow;
        QTest::newRow("No") << "No" << "1" << true << yellow;
        // Eng has two background colours in one style sheet. The later declaration wins, so the
        // edit is white, but both are expected because the whole string is compared.
        QTest::newRow("Eng") << "Eng"
                             << "0.0" << false
                             << QStringLiteral(
                                    "background-color: rgb(255, 255, 231);\nbackground-color: rgb(255, 255, 255);");
        QTest::newRow("PrePostDE") << "PrePostDE" << "20" << false << "";
        QTest::newRow("Th") << "Th" << "0.5" << false << "";
        QTest::newRow("DMuT") << "DMuT" << "0.0" << true << yellow;
        QTest::newRow("Ratio") << "Ratio" << "1.0" << true << yellow;
        QTest::newRow("DE") << "DE" << "0" << false << yellow;
        QTest::newRow("ROIs") << "ROIs" << "7000" << false << "";
        QTest::newRow("ROIe") << "ROIe" << "7005" << false << "";
        QTest::newRow("ThDMut") << "ThDMut" << "0.1" << false << "";
        QTest::newRow("ROI") << "ROI" << "0" << false << yellow;
        QTest::newRow("NROI") << "NROI" << "0" << false << yellow;
        QTest::newRow("StdRatio") << "StdRatio" << "1.0" << false << "";
        // The rows from here on are labels. editsAndLabels() compares just their text, so their
        // readOnly and style columns are fillers.
        QTest::newRow("label") << "label" << "[eV]" << false << "";
        QTest::newRow("label_4") << "label_4" << "Pre/Post dE" << false << "";
        QTest::newRow("label_5") << "label_5" << "[eV] Th" << false << "";
        QTest::newRow("label_2") << "label_2" << "dmut" << false << "";
        QTest::newRow("RatioLabel") << "RatioLabel" << "Ratio" << false << "";
        QTest::newRow("label_6") << "label_6" << "dE" << false << "";
        QTest::newRow("label_7") << "label_7" << "[eV]" << false << "";
        QTest::newRow("label_8") << "label_8" << "ROI" << false << "";
        QTest::newRow("label_9") << "label_9" << "[eV]" << false << "";
        QTest::newRow("label100") << "label100" << "Th dmut" << false << "";
        QTest::newRow("label_3") << "label_3" << "Std. Ratio" << false << "";
    }

    void editsAndLabels()
    {
        QFETCH(QString, object);
        QFETCH(QString, text);
        QFETCH(bool, readOnly);
        QFETCH(QString, style);
        ElemCtrl row;
        // The lookup goes by objectName, so renaming a child breaks its row even if the member
        // keeps its name. The casts below, not the data, decide whether it is checked as an edit
        // or as a label.
        QWidget *w = row.findChild<QWidget *>(object);
        QVERIFY(w);
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            QCOMPARE(edit->text(), text);
            QCOMPARE(edit->isReadOnly(), readOnly);
            QCOMPARE(edit->styleSheet(), style);
            QCOMPARE(edit->alignment(), object == QLatin1String("Name")
                                            ? Qt::Alignment(Qt::AlignCenter)
                                            : Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        } else {
            auto *label = qobject_cast<QLabel *>(w);
            QVERIFY(label);
            QCOMPARE(label->text(), text);
        }
    }

    void toolTips()
    {
        ElemCtrl row;
        QCOMPARE(row.Eng->toolTip(),
                 QStringLiteral("<html><head/><body><p>Expected Absorption Edge.</p></body></html>"));
        QCOMPARE(
            row.PrePostDE->toolTip(),
            QStringLiteral("<html><head/><body><p>dmut is calculated as mu(E0+dE) - mu(E0-dE).</p></body></html>"));
        QCOMPARE(
            row.ThDMut->toolTip(),
            QStringLiteral("<html><head/><body><p>Threshold value of the dmut.</p><p>When the dmut is less than the "
                           "Threshold, most of the values (ROI, dmut,...) is set at BG Val.</p></body></html>"));
        QCOMPARE(
            row.Ratio->toolTip(),
            QStringLiteral("<html><head/><body><p>Relative strength of the dmut against the dmut of selecte element "
                           "as Target.</p></body></html>"));
        // These six are checked just for their rich-text opening, so the wording after it can
        // change without touching this test. The casts give the braced list the single element
        // type it needs, as it mixes NoNeg with line edits.
        for (QWidget *w :
             {static_cast<QWidget *>(row.DE), static_cast<QWidget *>(row.ROIs), static_cast<QWidget *>(row.ROIe),
              static_cast<QWidget *>(row.NoNeg), static_cast<QWidget *>(row.ROI), static_cast<QWidget *>(row.NROI)})
            QVERIFY2(w->toolTip().startsWith(QLatin1String("<html><head/><body><p>")), qPrintable(w->objectName()));
        QVERIFY(row.Th->toolTip().isEmpty());
    }

    void maps()
    {
        // Declared outside the inner block so that the pointers can be read after the row is gone.
        // A QPointer turns null when its object is destroyed, which makes the release of the maps
        // visible.
        QPointer<Analyzed2DRes> held[ElemCtrl::mapKinds];
        {
            ElemCtrl row;
            // The position in both lists is the index that map(k) takes: 0 is map0, 5 is mapROI. A
            // new kind of map needs an entry in each, at the same place.
            const QStringList names = {"Elem Ctrl 0",  "Elem Ctrl N",   "Elem Ctrl MP",  "Elem Ctrl MM",
                                       "Elem Ctrl DE", "Elem Ctrl ROI", "Elem Ctrl NROI"};
            const QList<Analyzed2DRes *> byMember = {&row.map0,  &row.mapN,   &row.mapMP,  &row.mapMM,
                                                     &row.mapDE, &row.mapROI, &row.mapNROI};
            for (int k = 0; k < ElemCtrl::mapKinds; ++k) {
                QCOMPARE(row.map(k), byMember.at(k));
                QCOMPARE(row.map(k)->name, names.at(k));
                // The maps are members of the row, so they end with it and not through a QObject
                // parent.
                QVERIFY(!row.map(k)->parent());
                QVERIFY(!row.map(k)->imgValid);
                QVERIFY(!row.map(k)->data);
                held[k] = row.map(k);
            }
            // An index on either side of 0 to 6 gives null, so a caller with an unchecked index
            // has to test the result.
            QVERIFY(!row.map(-1));
            QVERIFY(!row.map(7));
            AnalyzeCond ac;
            ac.init(4, 3, 0, 0, QRectF(0, 0, 4, 3), 1, 1);
            row.mapROI.resetToRegion(ac); // a row whose maps hold data releases it too
            QVERIFY(row.mapROI.data);
        }
        for (const auto &m : held)
            QVERIFY(m.isNull());
    }

    void stdRatio_data()
    {
        // The number is stored as typed but shown with six significant digits: -0.1234567 stays
        // whole in stdRatio and reads "-0.123457" in the edit. Text that is no number becomes 0 in
        // both places.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("value");
        QTest::newRow("full precision kept") << "2.50000001" << "2.5" << 2.50000001;
        QTest::newRow("letters") << "abc" << "0" << 0.0;
        QTest::newRow("exponent") << "1e-3" << "0.001" << 0.001;
        QTest::newRow("negative") << "-0.1234567" << "-0.123457" << -0.1234567;
    }

    void stdRatio()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, value);
        ElemCtrl row;
        typeAndEnter(row.StdRatio, typed);
        QCOMPARE(row.StdRatio->text(), shown);
        QCOMPARE(row.stdRatio, value);
        // Entering a standard ratio does not recompute ratio, which keeps its start value.
        QCOMPARE(row.ratio, 1.0);
    }

    // The analysis reads the six conditions of each row through this copy.
    void snapshotForTheEngine_data()
    {
        QTest::addColumn<QStringList>("texts"); // Eng, PrePostDE, ROIs, ROIe, ThDMut
        QTest::addColumn<bool>("noNeg");
        QTest::addColumn<QVector<double>>("values");
        QTest::newRow("defaults") << QStringList{"0.0", "20", "7000", "7005", "0.1"} << true
                                  << QVector<double>{0, 20, 7000, 7005, 0.1};
        QTest::newRow("worked row") << QStringList{"8985", "10", "8990", "9000", "1.0"} << false
                                    << QVector<double>{8985, 10, 8990, 9000, 1.0};
        // Text that is not a number as a whole counts as 0. The comma is no decimal sign here, so
        // "1,5" gives 0 and not 1 or 1.5.
        QTest::newRow("not numbers are 0") << QStringList{"Fe", "", "x", "7005", "1,5"} << true
                                           << QVector<double>{0, 0, 0, 7005, 0};
    }

    void snapshotForTheEngine()
    {
        QFETCH(QStringList, texts);
        QFETCH(bool, noNeg);
        QFETCH(QVector<double>, values);
        ElemCtrl row;
        // Entry i of the edits, the texts and the values belongs together, so the three orders
        // must match. setText() without Return is enough, which means that snapshot() also sees
        // text the user has not confirmed.
        QLineEdit *edits[] = {row.Eng, row.PrePostDE, row.ROIs, row.ROIe, row.ThDMut};
        for (int i = 0; i < 5; ++i)
            edits[i]->setText(texts.at(i));
        row.NoNeg->setChecked(noNeg);
        row.Th->setText(QStringLiteral("123")); // read by nobody
        const ElemCtrlSnapshot s = row.snapshot();
        QCOMPARE(s.eng, values.at(0));
        QCOMPARE(s.prePostDE, values.at(1));
        QCOMPARE(s.roiStart, values.at(2));
        QCOMPARE(s.roiEnd, values.at(3));
        QCOMPARE(s.thDMut, values.at(4));
        QCOMPARE(s.noNeg, noNeg);
        row.Eng->setText(QStringLiteral("1"));
        QCOMPARE(s.eng, values.at(0)); // a copy, not a view of the row
    }

    void japanese()
    {
        QTranslator translator;
        // Installed before the row is built, so that its texts are looked up in Japanese from the
        // start; the test does not wait for a later language change.
        QVERIFY(installTranslation(translator));
        ElemCtrl row;
        QCOMPARE(row.MainTarget->text(), QStringLiteral("主対象"));
        QCOMPARE(row.Show->text(), QStringLiteral("表示"));
        QCOMPARE(row.Name->text(), QStringLiteral("H")); // values are not translated
        QVERIFY(row.ThDMut->toolTip().contains(QStringLiteral("閾値")));
        // With the variable unset or empty no picture is written. The directory has to exist,
        // since save() creates none and a failed save fails the test.
        const QString dir = qEnvironmentVariable("SORBENTINE_GRAB_DIR");
        if (!dir.isEmpty()) {
            row.show();
            QVERIFY(row.grab().save(dir + QStringLiteral("/ElemCtrl_ja.png")));
        }
        QCoreApplication::removeTranslator(&translator);
    }

    void grab()
    {
        ElemCtrl row;
        row.Name->setText(QStringLiteral("Fe-K"));
        row.No->setText(QStringLiteral("26"));
        row.Eng->setText(QStringLiteral("7112"));
        row.MainTarget->setChecked(true);
        row.show();
        // The row is rendered on each run, whether or not a picture is to be saved, so a row that
        // cannot be drawn is noticed.
        const QImage img = row.grab().toImage();
        QVERIFY(!img.isNull());
        const QString dir = qEnvironmentVariable("SORBENTINE_GRAB_DIR");
        if (!dir.isEmpty())
            QVERIFY(img.save(dir + QStringLiteral("/ElemCtrl.png")));
    }
};

QTEST_MAIN(TestElemCtrl)
#include "tst_elemctrl.moc"
