// The forms of this build: the main window names its suggestion box SuggestElm and has no
// jump-threshold row, the reference row starts with Victreen ticked and is 22 pixels tall, and
// the file panel has no 'Live' box. Code and batch commands find widgets by these names.
// The forms come in through the classes' headers, which find this build's generated form
// headers; a test that included ui_<Form>.h itself would get the shared form made for it.
#include "panels/Analyzer.h"
#include "panels/LCFReference.h"
#include "panels/SelectDataFiles.h"
#include "mainwindow/Body.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace {

// Ui_Body is set up on a plain QMainWindow rather than through Body, so the tests see just what
// the form itself sets and nothing that Body's own code adds or changes. The window owns the
// widgets that setupUi makes and the pointers in ui refer to them, so ui is of use only while this
// struct lives.
struct Form
{
    QMainWindow window;
    Ui_Body ui;
    Form() { ui.setupUi(&window); }
};

// The form's own objects of that name, leaving out those inside the file panels and pickers.
QList<QObject *> formObjects(QMainWindow &window, const QString &name)
{
    // The search goes through the whole window, so it also meets the children of the embedded
    // panels, whose forms reuse plain names such as label_3. Only ancestors are tested, starting
    // at o->parent(): SelectI1Files, itself a SelectDataFiles, is therefore found, while a label
    // within it is dropped.
    QList<QObject *> found;
    for (QObject *o : window.findChildren<QObject *>(name)) {
        bool inPanel = false;
        for (const QObject *p = o->parent(); p && p != &window; p = p->parent())
            inPanel = inPanel || p->inherits("SelectDataFiles") || p->inherits("XafsFileSelect");
        if (!inPanel)
            found << o;
    }
    return found;
}

// Gives row, column, row span and column span of w in the grid of its parent widget, so w must
// have a parent. Without a grid layout there the list is empty. A widget that the grid doesn't
// hold directly has index -1, which leaves the four starting values at -1. Neither answer can
// equal a real cell, so a misplaced widget fails the comparison instead of crashing the test.
QList<int> cellOf(QWidget *w)
{
    auto *grid = qobject_cast<QGridLayout *>(w->parentWidget()->layout());
    if (!grid)
        return {};
    int r = -1, c = -1, rs = -1, cs = -1;
    grid->getItemPosition(grid->indexOf(w), &r, &c, &rs, &cs);
    return {r, c, rs, cs};
}

} // namespace

// Three kinds of check share this class: generated forms set up on bare windows or frames, the
// finished widget classes built on them, and one reference row that reads a real data file. Qt
// Test calls initTestCase once before the rest and runs a test with a _data partner once per row.
// The tests build their own widgets, so they share only the temporary directory and the program's
// globals and don't depend on each other's order.
class TestFormsC : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;

private slots:
    // A failed check here makes Qt Test skip the other tests, so they can rely on a usable
    // temporary directory.
    void initTestCase()
    {
        initTestGlobals();
        QVERIFY(tmp.isValid());
    }

    void mainWindowCells_data();
    void mainWindowCells();
    void mainWindowWithoutThresholdRow();
    void referenceRowForm();
    void referenceRowFitsVictoreenLines();
    void fileListPanel_data();
    void fileListPanel();
    void analysisPanelFitsWithoutConstraint();
};

// Gives each widget's exact class, the name of its direct parent and its cell. Batch commands and
// code reach widgets by name, so a rename shows up here as a missing object, and a move as a wrong
// container or cell.
void TestFormsC::mainWindowCells_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QList<int>>("cell"); // row, column, row span, column span
    struct Row
    {
        const char *name, *cls, *container;
        int r, c, rs, cs;
    };
    // The cells have to agree with each other when one is changed. SelectI1Files starts in column
    // 2 and spans 11, so it covers columns 2 to 12 and the separator line_10 follows in column 13.
    // That separator spans five rows, 0 to 4, and so reaches down beside the FluoType row.
    const Row rows[] = {
        {"SelectI1Files", "SelectDataFiles", "frame_7", 0, 2, 1, 11},
        {"line_10", "QFrame", "frame_7", 0, 13, 5, 1},
        {"frame_4", "QFrame", "frame_7", 0, 14, 4, 1},
        {"line_3", "QFrame", "frame_7", 1, 0, 1, 13},
        {"UseI0", "QCheckBox", "frame_7", 2, 0, 1, 1},
        {"SelectI0Files", "SelectDataFiles", "frame_7", 2, 2, 1, 11},
        {"line_2", "QFrame", "frame_7", 3, 0, 1, 13},
        {"FluoType", "QCheckBox", "frame_7", 4, 0, 1, 1},
        {"line_8", "QFrame", "frame_7", 4, 1, 1, 1},
        {"SelectDark", "QPushButton", "frame_7", 4, 2, 1, 1},
        {"TotalI0ofI0XAFS", "XafsFileSelect", "frame_7", 4, 11, 1, 1},
        {"frame_5", "QFrame", "frame_4", 0, 0, 1, 1},
        {"frame_12", "QFrame", "frame_4", 1, 0, 1, 1},
        {"SuggestElm", "QCheckBox", "frame_5", 0, 0, 1, 1},
        {"SuggestingElm", "QLineEdit", "frame_5", 0, 1, 1, 1},
        {"SuggestingEdge", "QComboBox", "frame_5", 0, 2, 1, 1},
        {"SuggestingEeV", "QLineEdit", "frame_5", 0, 3, 1, 1},
        {"label_15", "QLabel", "frame_5", 0, 4, 1, 1},
        {"label_8", "QLabel", "frame_12", 0, 1, 1, 1},
        {"DPreE", "QLineEdit", "frame_12", 0, 2, 1, 1},
        {"label_9", "QLabel", "frame_12", 0, 3, 1, 1},
        {"DPostS", "QLineEdit", "frame_12", 0, 4, 1, 1},
        {"label_10", "QLabel", "frame_12", 0, 5, 1, 1},
        {"ShowData", "QRadioButton", "frame_8", 0, 1, 1, 1},
        {"HWidth", "QLineEdit", "frame_2", 0, 1, 1, 1},
        {"ExecFourierA", "QPushButton", "page", 0, 0, 1, 1},
    };
    // The widget's name doubles as the row's name, so a failure report says which widget is wrong.
    for (const Row &r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromLatin1(r.cls)
                              << QString::fromLatin1(r.container) << QList<int>({r.r, r.c, r.rs, r.cs});
}

void TestFormsC::mainWindowCells()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, container);
    QFETCH(QList<int>, cell);
    Form f;
    // The count is compared before first() is called, because first() needs a list that isn't
    // empty; QCOMPARE leaves the test when it fails. Two objects of one name fail as well, since a
    // lookup by name would then be ambiguous.
    const QList<QObject *> found = formObjects(f.window, name);
    QCOMPARE(found.size(), 1);
    auto *w = qobject_cast<QWidget *>(found.first());
    QVERIFY(w);
    // The meta object gives the most derived class that has Q_OBJECT, so a plain QFrame standing
    // in for a SelectDataFiles fails here, where a cast to a base class would pass.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    QCOMPARE(w->parentWidget()->objectName(), container);
    QCOMPARE(cellOf(w), cell);
}

void TestFormsC::mainWindowWithoutThresholdRow()
{
    Form f;
    QCOMPARE(f.window.size(), QSize(986, 993));
    QCOMPARE(f.window.windowTitle(), QStringLiteral("Sorbentine"));
    // Searching for QObject instead of QWidget also finds layouts, which gridLayout_22 needs. The
    // name is passed as the message, so a failure tells which of the six is still there.
    for (const char *gone : {"UseSuggestElm", "ThJumpSigma", "frame_15", "gridLayout_22", "label_16", "label_17"})
        QVERIFY2(f.window.findChildren<QObject *>(QString::fromLatin1(gone)).isEmpty(), gone);

    // The suggestion box plays the old box's part: same text, unchecked, the default policy.
    QCheckBox *box = f.ui.SuggestElm;
    QCOMPARE(box->text(), QStringLiteral("Suggest Elm."));
    QVERIFY(!box->isChecked());
    // A newly made check box supplies the expected policy, so the test follows Qt's default
    // instead of repeating its values.
    QCOMPARE(box->sizePolicy(), QCheckBox().sizePolicy());
    QCOMPARE(f.ui.SuggestingElm->text(), QStringLiteral("Cu"));
    QCOMPARE(f.ui.SuggestingEdge->currentText(), QStringLiteral("K"));
    QCOMPARE(f.ui.SuggestingEeV->text(), QStringLiteral("0"));
    QCOMPARE(f.ui.DPreE->text(), QStringLiteral("-20"));
    QCOMPARE(f.ui.DPostS->text(), QStringLiteral("20"));

    // Two rows in the suggestion block, and no text of the missing row anywhere.
    QCOMPARE(f.ui.gridLayout_6->count(), 2);
    // The names were looked for above; this goes by the visible text, and so also catches a label
    // of the old row that was kept under another name.
    for (QLabel *label : f.window.findChildren<QLabel *>()) {
        QVERIFY(label->text() != QStringLiteral("Th. Jmp."));
        QVERIFY(label->text() != QStringLiteral("sgm."));
    }
    // retranslateUi sets the same texts again without the missing row.
    f.ui.retranslateUi(&f.window);
    QCOMPARE(f.ui.SuggestElm->text(), QStringLiteral("Suggest Elm."));
}

// Sets the form up on a bare frame, without LCFReference, so the ticked Victreen box is shown to
// come from the form and not from the class's constructor.
void TestFormsC::referenceRowForm()
{
    QFrame frame;
    Ui_LCFReference ui;
    ui.setupUi(&frame);
    QCOMPARE(frame.size(), QSize(1092, 22));
    QCOMPARE(frame.windowTitle(), QStringLiteral("LCFReference"));
    QCOMPARE(frame.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(frame.sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    QVERIFY(ui.IsVictreen->isChecked());
    QCOMPARE(ui.IsVictreen->text(), QStringLiteral("Victreen"));
    QCOMPARE(ui.DeltaE->text(), QStringLiteral("0"));
    QCOMPARE(ui.gridLayout->spacing(), 3);
    QCOMPARE(ui.gridLayout->contentsMargins(), QMargins(0, 0, 0, 0));

    // The list is in column order and its index is the expected column: XFS is in column 0,
    // IsVictreen in 8 and Show in 13. A widget added in the middle has to be added here at the
    // same place, or each one after it fails by one column.
    const QList<QWidget *> order = {ui.XFS,     ui.label_4,    ui.DeltaE, ui.label,   ui.DMut,    ui.label_2, ui.MidE,
                                    ui.label_3, ui.IsVictreen, ui.R,      ui.label_5, ui.label_6, ui.T,       ui.Show};
    for (int c = 0; c < order.size(); ++c)
        QCOMPARE(cellOf(order.at(c)), QList<int>({0, c, 1, 1}));
    // Maximum lets a label shrink below its size hint but not grow beyond it, so spare width in
    // the row doesn't go to the labels.
    for (QLabel *l : {ui.label_4, ui.label, ui.label_2, ui.label_3, ui.label_5, ui.label_6}) {
        QCOMPARE(l->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
        QCOMPARE(l->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    }
    // The list type is spelled out because the pointers are of different widget classes, from
    // which a bare braced list can't deduce one common type. XFS is in neither group; its minimum
    // height is the only size property checked for it.
    for (QWidget *w : QList<QWidget *>({ui.DeltaE, ui.DMut, ui.MidE, ui.R, ui.T, ui.IsVictreen, ui.Show})) {
        QCOMPARE(w->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
        QCOMPARE(w->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }
    QCOMPARE(ui.XFS->minimumHeight(), 21);
    QCOMPARE(ui.R->maximumWidth(), 60);
    QCOMPARE(ui.T->maximumWidth(), 80);
    QCOMPARE(ui.R->styleSheet(), QStringLiteral("background-color: rgb(255, 254, 210);"));
    QCOMPARE(ui.MidE->styleSheet(), QStringLiteral("background-color: rgb(240, 240, 240);"));

    // Tab order R, T, DMut, MidE, Show, DeltaE: the order in which the focus chain from R
    // meets the six fields.
    const QList<QWidget *> fields = {ui.R, ui.T, ui.DMut, ui.MidE, ui.Show, ui.DeltaE};
    // The focus chain is a ring through the widgets of the window, labels among them, so the walk
    // keeps only those in fields. It must be a do loop, as w starts at R, which is also the end
    // condition. It stops after one full round or once all six are met; a field that is never
    // reached leaves met too short and the comparison fails.
    QList<QWidget *> met;
    QWidget *w = ui.R;
    do {
        if (fields.contains(w) && !met.contains(w))
            met << w;
        w = w->nextInFocusChain();
    } while (w != ui.R && met.size() < fields.size());
    QCOMPARE(met, fields);
}

void TestFormsC::referenceRowFitsVictoreenLines()
{
    // A step edge on flat ground, points every 5 eV from 8800 to 9200 eV.
    const QString path = tmp.filePath(QStringLiteral("step.dat"));
    {
        // The inner block ends before the row reads the file: the stream is destroyed first and
        // flushes its text, then the file closes. Without it the reader could find an empty or
        // partial file.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream out(&f);
        // Writes 81 points: 37 zeros up to 8980 eV, 0.5 at 8985 and 43 ones from 8990 on. Both
        // sides of the edge are flat and have plenty of points for a line.
        for (int e = 8800; e <= 9200; e += 5)
            out << e << ' ' << (e < 8985 ? 0.0 : e == 8985 ? 0.5 : 1.0) << '\n';
    }
    LCFReference row;
    QVERIFY(row.IsVictreen->isChecked());
    row.newFile(path);
    // Read directly after newFile with no event loop in between, so loading and fitting have to be
    // complete when newFile returns.
    QVERIFY(row.XFS->loaded);
    // Without any user action both lines were fitted in the Victoreen form.
    QVERIFY(row.pre.isVictoreen);
    QVERIFY(row.post.isVictoreen);
    QVERIFY(!row.pre.junctionActive);
    QVERIFY(!row.post.junctionActive);
}

// The table has no column numbers: a row's position is its expected grid column, so the order of
// the rows is part of the test. Select is column 0, Skip is 7, ShowLatest is 11 and label_2, the
// last of the 17, is 16.
void TestFormsC::fileListPanel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    struct Row
    {
        const char *name, *cls, *text;
    };
    const Row rows[] = {
        {"Select", "QPushButton", "Data Select"},
        {"LoadNewFiles", "QRadioButton", "New"},
        {"AddFiles", "QRadioButton", "Add"},
        {"Selected", "QComboBox", ""},
        {"label_3", "QLabel", "Cut F."},
        {"CutFirst", "QLineEdit", "0"},
        {"SkipLabel", "QLabel", "Skip"},
        {"Skip", "QLineEdit", "1"},
        {"label_4", "QLabel", "Cut L."},
        {"CutLast", "QLineEdit", "0"},
        {"Count", "QLabel", "0"},
        {"ShowLatest", "QCheckBox", "Show Latest"},
        {"Clear", "QPushButton", "Clear"},
        {"line", "QFrame", ""},
        {"label", "QLabel", "Eng."},
        {"EngOfFilesSetup", "QPushButton", "Setup"},
        {"label_2", "QLabel", ""},
    };
    int column = 0;
    for (const Row &r : rows) {
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromLatin1(r.cls) << column
                              << QString::fromLatin1(r.text);
        ++column;
    }
}

void TestFormsC::fileListPanel()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFrame frame;
    Ui_SelectDataFiles ui;
    ui.setupUi(&frame);
    QCOMPARE(frame.size(), QSize(1319, 29));
    QCOMPARE(ui.gridLayout->columnCount(), 17);
    QCOMPARE(ui.gridLayout->count(), 17);
    QVERIFY(frame.findChildren<QObject *>(QStringLiteral("IgnoreLiveFiles")).isEmpty());
    auto *w = frame.findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    QCOMPARE(cellOf(w), QList<int>({0, column, 1, 1}));
    // QAbstractButton covers the push buttons, radio buttons and the check box in one branch. The
    // combo box Selected and the separator match none of the three casts, so their empty text in
    // the table is not compared; label_2 is a label, and its empty text is.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        QCOMPARE(b->text(), text);
    else if (auto *l = qobject_cast<QLabel *>(w))
        QCOMPARE(l->text(), text);
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        QCOMPARE(e->text(), text);
    QVERIFY(ui.ShowLatest->isChecked());
    // The form leaves "New" unchecked, so the checked state found on the finished panel below has
    // to come from SelectDataFiles itself.
    QVERIFY(!ui.LoadNewFiles->isChecked());

    // The panel itself builds on this form as before and checks "New".
    SelectDataFiles panel;
    QVERIFY(panel.LoadNewFiles->isChecked());
    QVERIFY(panel.findChildren<QObject *>(QStringLiteral("IgnoreLiveFiles")).isEmpty());
}

// The earlier builds fit without constraint: the analysis panel has none of the constraint's
// widgets, its settings say None and the setter changes nothing.
void TestFormsC::analysisPanelFitsWithoutConstraint()
{
    Analyzer a;
    // These members are pointers that stay null in this build, so code shared with a build that
    // has the widgets must test them before use.
    QVERIFY(!a.LCFConstraintBox && !a.ShowRFactor && !a.ShowChi2 && !a.ShowSubset && !a.BestSubset);
    QVERIFY(!a.CombinatorialFit && !a.CombinatorialTable && !a.FitStatistics);
    QVERIFY(!a.findChild<QObject *>(QStringLiteral("ConstraintFrame")));
    QCOMPARE(a.lcfSettings().constraint, LCFConstraint::None);
    QVERIFY(!a.lcfSettings().bestSubset);
    // The setter answers false for a constraint it doesn't take, and the value is read back
    // afterwards because the return value alone wouldn't show that the setting was left as it was.
    QVERIFY(!a.setLCFConstraint(1));
    QCOMPARE(a.lcfConstraint(), LCFConstraint::None);
    QVERIFY(!a.runCombinatorialFit());
}

// Widgets need a QApplication, which this macro creates; the guiless variant would not do here.
QTEST_MAIN(TestFormsC)
#include "tst_formsC.moc"
