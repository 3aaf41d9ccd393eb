// The main-window form on its own: code and batch commands reach its widgets by object name,
// so a misplaced or misspelt name silently disables a command.
#include "app/Startup.h"
#include "support/TestSupport.h"
#include "ui_Body.h"

#include <QFileDialog>
#include <QStatusBar>
#include <QToolBar>
#include <QTranslator>
#include <QtTest>

namespace {

// A plain QMainWindow with the form set up on it and none of the Body's code, so the values
// checked here are those of the form alone. The window owns the widgets as its children; ui holds
// bare pointers to them and must not be used after the window is gone.
struct Form
{
    QMainWindow window;
    Ui_Body ui;
    Form() { ui.setupUi(&window); }
};

// Walks up from the parent of o until it reaches the window or runs out of parents. The start at
// the parent matters: SelectI1Files itself counts as part of the form, while the Select button
// inside it does not. inherits() compares class names along the inheritance chain, so the panel
// headers are not needed and subclasses count too.
bool insideFilePanel(const QObject *o, const QObject *window)
{
    for (const QObject *p = o->parent(); p && p != window; p = p->parent())
        if (p->inherits("SelectDataFiles") || p->inherits("XafsFileSelect"))
            return true;
    return false;
}

// The form's own object of that name; the file panels inside it bring their own "label" and "line".
QList<QObject *> formObjects(QMainWindow &window, const QString &name)
{
    // The search goes through all levels below the window and matches the exact name. Objects that
    // are not widgets, such as layouts, are found as well, which is why the list holds QObject
    // pointers.
    QList<QObject *> found;
    for (QObject *o : window.findChildren<QObject *>(name))
        if (!insideFilePanel(o, &window))
            found << o;
    return found;
}

// Gives null when the name is missing, when it occurs more than once outside the file panels, or
// when the single match is not a widget. A test therefore has to check the result before using it,
// or check the number of matches first as cells() does.
QWidget *formWidget(QMainWindow &window, const QString &name)
{
    const QList<QObject *> found = formObjects(window, name);
    return found.size() == 1 ? qobject_cast<QWidget *>(found.first()) : nullptr;
}

// Marks a size policy that sizes() leaves unchecked. The policies of QSizePolicy are not negative,
// so -1 cannot be mistaken for one.
const int noPolicy = -1;
// Compared as exact text with the style sheets of ImgNo and Value, so spacing and the closing
// semicolon count as well as the colour.
const QString paleYellow = QStringLiteral("background-color: rgb(255, 255, 222);");
// The combination a right-aligned field must have exactly; as a number it is 2 + 128 = 130.
const Qt::Alignment rightAligned = Qt::AlignRight | Qt::AlignVCenter;

} // namespace

// QTest::addColumn() and QFETCH() need a metatype for the column, and Qt 5 does not declare one
// for QMargins. The macro has to stand at global scope and before the first use, which is in
// layouts_data().
Q_DECLARE_METATYPE(QMargins)

class TestBodyFormLayout : public QObject
{
    Q_OBJECT

    Form *shared = nullptr; // for the checks that only read the form

private slots:
    // The form is built once, after the globals are set up. Tests that click, show, resize or
    // translate make their own Form, so the shared one keeps its initial state whatever the order
    // of the tests.
    void initTestCase()
    {
        initTestGlobals();
        shared = new Form;
    }
    // Deleted here and not left to the end of the process, because widgets have to go while the
    // QApplication still exists.
    void cleanupTestCase() { delete shared; }

    // Checks the window itself and how the top-level pieces hang together, then the treatment of a
    // window that already has a name.
    void window()
    {
        Form &f = *shared;
        // The window had no name before setupUi(), so it takes the one from the form.
        QCOMPARE(f.window.objectName(), QStringLiteral("Body"));
        QCOMPARE(f.window.size(), QSize(986, 993));
        QCOMPARE(f.window.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
        QCOMPARE(f.window.sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
        QCOMPARE(f.window.windowTitle(), QStringLiteral("Sorbentine"));
        // Here centralwidget sits directly in the window. In the full Body it is the content of a
        // scroll area, so this line does not carry over to that class.
        QCOMPARE(f.window.centralWidget(), f.ui.centralwidget);
        QCOMPARE(f.ui.centralwidget->layout(), f.ui.gridLayout);
        QCOMPARE(f.window.menuBar(), f.ui.menubar);
        QCOMPARE(f.ui.menubar->objectName(), QStringLiteral("menubar"));
        QVERIFY(f.ui.menubar->actions().isEmpty());
        QVERIFY(f.window.findChildren<QToolBar *>().isEmpty());
        // Looked up as children, because calling statusBar() on the window would create the bar
        // that must not be there.
        QVERIFY(f.window.findChildren<QStatusBar *>().isEmpty());

        // setupUi() sets the object name only when it is empty, so a caller can name the window
        // first and keep that name. A lookup by the window's own name must not rely on "Body" in
        // that case.
        QMainWindow named;
        named.setObjectName(QStringLiteral("Elsewhere"));
        Ui_Body ui;
        ui.setupUi(&named);
        QCOMPARE(named.objectName(), QStringLiteral("Elsewhere"));
    }

    // One row per widget: its class, the object name of its parent and its cell in the parent's
    // grid. The parent is checked as well as the cell, because the same position exists in many
    // grids.
    void cells_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("container");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("rowSpan");
        QTest::addColumn<int>("columnSpan");
        // A plain struct keeps the table below compact; the loop after it turns the entries into
        // the typed columns that cells() fetches.
        struct Row
        {
            const char *name, *cls, *container;
            int r, c, rs, cs;
        };
        // Positions count from 0 and are followed by the spans. In frame_7, for example, line_10
        // at column 13 with a row span of 5 runs beside rows 0 to 4, and line_3 with a column span
        // of 13 covers columns 0 to 12, so it ends just before line_10. A widget inserted into a
        // row moves the columns of those to its right, and their entries must change with it.
        const Row rows[] = {
            {"frame001", "QFrame", "centralwidget", 0, 0, 1, 2},
            {"frame_3", "QFrame", "centralwidget", 1, 0, 1, 1},
            {"frame_11", "QFrame", "centralwidget", 1, 1, 1, 1},
            {"frame_10", "QFrame", "centralwidget", 2, 0, 1, 1},
            {"frame_9", "QFrame", "centralwidget", 2, 1, 1, 1},
            {"frame_7", "QFrame", "frame001", 0, 0, 1, 2},
            {"frame_8", "QFrame", "frame001", 1, 0, 1, 2},
            {"dispA", "ImgDispA", "frame_3", 0, 0, 1, 1},
            {"VCross", "CrossSView", "frame_11", 0, 0, 1, 1},
            {"frame_6", "QFrame", "frame_11", 0, 1, 1, 1},
            {"CBar", "ColorBar", "frame_6", 0, 0, 1, 1},
            {"CBarAll", "VPushButton", "frame_6", 1, 0, 1, 1},
            {"HCross", "CrossSView", "frame_10", 0, 0, 1, 1},
            {"frame_2", "QFrame", "frame_10", 1, 0, 1, 1},
            {"frame_13", "QFrame", "frame_10", 2, 0, 1, 1},
            {"frame", "QFrame", "frame_10", 3, 0, 1, 1},
            {"ToolBox", "QToolBox", "frame_9", 0, 0, 1, 1},
            // file group
            {"SelectI1Files", "SelectDataFiles", "frame_7", 0, 2, 1, 11},
            {"line_10", "QFrame", "frame_7", 0, 13, 5, 1},
            {"frame_4", "QFrame", "frame_7", 0, 14, 5, 1},
            {"line_3", "QFrame", "frame_7", 1, 0, 1, 13},
            {"UseI0", "QCheckBox", "frame_7", 2, 0, 1, 1},
            {"SelectI0Files", "SelectDataFiles", "frame_7", 2, 2, 1, 11},
            {"line_2", "QFrame", "frame_7", 3, 0, 1, 13},
            {"FluoType", "QCheckBox", "frame_7", 4, 0, 1, 1},
            {"line_8", "QFrame", "frame_7", 4, 1, 1, 1},
            {"SelectDark", "QPushButton", "frame_7", 4, 2, 1, 1},
            {"ClearDark", "QPushButton", "frame_7", 4, 3, 1, 1},
            {"DarkFileName", "QLabel", "frame_7", 4, 4, 1, 1},
            {"SelectBG", "QPushButton", "frame_7", 4, 5, 1, 1},
            {"ShowBG", "QPushButton", "frame_7", 4, 6, 1, 1},
            {"line_4", "QFrame", "frame_7", 4, 7, 1, 1},
            {"label_12", "QLabel", "frame_7", 4, 8, 1, 1},
            {"TotalI0ofI1XAFS", "XafsFileSelect", "frame_7", 4, 9, 1, 1},
            {"label_13", "QLabel", "frame_7", 4, 10, 1, 1},
            {"TotalI0ofI0XAFS", "XafsFileSelect", "frame_7", 4, 11, 1, 1},
            // suggestion block
            {"frame_5", "QFrame", "frame_4", 0, 0, 1, 1},
            {"frame_12", "QFrame", "frame_4", 1, 0, 1, 1},
            {"frame_15", "QFrame", "frame_4", 2, 0, 1, 1},
            {"UseSuggestElm", "QCheckBox", "frame_5", 0, 0, 1, 1},
            {"SuggestingElm", "QLineEdit", "frame_5", 0, 1, 1, 1},
            {"SuggestingEdge", "QComboBox", "frame_5", 0, 2, 1, 1},
            {"SuggestingEeV", "QLineEdit", "frame_5", 0, 3, 1, 1},
            {"label_15", "QLabel", "frame_5", 0, 4, 1, 1},
            {"label_8", "QLabel", "frame_12", 0, 1, 1, 1},
            {"DPreE", "QLineEdit", "frame_12", 0, 2, 1, 1},
            {"label_9", "QLabel", "frame_12", 0, 3, 1, 1},
            {"DPostS", "QLineEdit", "frame_12", 0, 4, 1, 1},
            {"label_10", "QLabel", "frame_12", 0, 5, 1, 1},
            {"label_16", "QLabel", "frame_15", 0, 1, 1, 1},
            {"ThJumpSigma", "QLineEdit", "frame_15", 0, 2, 1, 1},
            {"label_17", "QLabel", "frame_15", 0, 3, 1, 1},
            // view selectors
            {"label_5", "QLabel", "frame_8", 0, 0, 1, 1},
            {"ShowData", "QRadioButton", "frame_8", 0, 1, 1, 1},
            {"ShowI0", "QRadioButton", "frame_8", 0, 2, 1, 1},
            {"ShowShiftMap", "QRadioButton", "frame_8", 0, 3, 1, 1},
            {"ShowResAnalysis", "QRadioButton", "frame_8", 0, 4, 1, 1},
            {"ShowTavrinel", "QPushButton", "frame_8", 0, 6, 1, 1},
            {"ShowImgProc", "QPushButton", "frame_8", 0, 7, 1, 1},
            {"OpenCalibCtrl", "QPushButton", "frame_8", 0, 8, 1, 1},
            {"ShowAnalyzer", "QPushButton", "frame_8", 0, 9, 1, 1},
            {"ShowAnalyzer2", "QPushButton", "frame_8", 0, 10, 1, 1},
            // navigation
            {"label", "QLabel", "frame_2", 0, 0, 1, 1},
            {"HWidth", "QLineEdit", "frame_2", 0, 1, 1, 1},
            {"label_2", "QLabel", "frame_2", 0, 2, 1, 1},
            {"VWidth", "QLineEdit", "frame_2", 0, 3, 1, 1},
            {"line", "QFrame", "frame_2", 0, 4, 1, 1},
            {"Prev", "QToolButton", "frame_2", 0, 5, 1, 1},
            {"SeekBar", "QSlider", "frame_2", 0, 6, 1, 1},
            {"Next", "QToolButton", "frame_2", 0, 7, 1, 1},
            {"label_7", "QLabel", "frame_2", 0, 8, 1, 1},
            {"ImgNo", "QLineEdit", "frame_2", 0, 9, 1, 1},
            {"ZoomIn", "QPushButton", "frame_2", 0, 10, 1, 1},
            {"ResetScale", "QPushButton", "frame_2", 0, 11, 1, 1},
            // values
            {"label_3", "QLabel", "frame_13", 0, 0, 1, 1},
            {"Value", "QLineEdit", "frame_13", 0, 2, 1, 1},
            {"Position", "QLabel", "frame_13", 0, 3, 1, 1},
            {"line_5", "QFrame", "frame_13", 0, 4, 1, 1},
            {"label_6", "QLabel", "frame_13", 0, 5, 1, 1},
            {"DarkValue", "QLabel", "frame_13", 0, 6, 1, 1},
            {"line_6", "QFrame", "frame_13", 0, 7, 1, 1},
            {"label_11", "QLabel", "frame_13", 0, 8, 1, 1},
            {"EShiftFromStd", "QLabel", "frame_13", 0, 9, 1, 1},
            {"label_4", "QLabel", "frame_13", 0, 10, 1, 1},
            {"EShiftOnTbl", "QLabel", "frame_13", 0, 11, 1, 1},
            // status
            {"frame_14", "QFrame", "frame", 0, 0, 1, 1},
            {"label_14", "QLabel", "frame_14", 0, 0, 1, 1},
            {"BoxSize", "QLabel", "frame_14", 0, 1, 1, 1},
            {"BatchCtrlB", "QPushButton", "frame", 0, 8, 1, 1},
            {"CheckVals", "QPushButton", "frame", 0, 9, 1, 1},
            // tool box pages
            {"SaveImage", "QPushButton", "page_3", 0, 0, 1, 2},
            {"SaveData", "QPushButton", "page_3", 1, 0, 1, 2},
            {"SaveDataCfgB", "QPushButton", "page_3", 2, 0, 1, 1},
            {"SaveFlatDark", "QPushButton", "page_3", 2, 1, 1, 1},
            {"SaveEachSpectrum", "QPushButton", "page_5", 0, 0, 1, 1},
            {"widget", "QWidget", "page_5", 1, 0, 1, 1},
            {"SaveAsNormalizedXAFS", "QRadioButton", "widget", 0, 0, 1, 1},
            {"SaveAsRawXAFS", "QRadioButton", "widget", 1, 0, 1, 1},
            {"SaveAsRaw", "QRadioButton", "widget", 2, 0, 1, 1},
            {"NormalizeEShift", "QPushButton", "page_4", 0, 0, 1, 2},
            {"ShowProcImg", "QCheckBox", "page_4", 1, 0, 1, 1},
            {"DeGlitch", "QPushButton", "page_4", 1, 1, 1, 1},
            {"DeGlitchFactor", "QLineEdit", "page_4", 2, 0, 1, 2},
            {"DeGlitchRatio", "QLineEdit", "page_4", 3, 0, 1, 2},
            {"ExecFourierA", "QPushButton", "page", 0, 0, 1, 1},
        };
        // The widget name doubles as the row tag, so a failing row says which widget is misplaced
        // and can be run alone by that name.
        for (const Row &r : rows)
            QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromLatin1(r.cls)
                                  << QString::fromLatin1(r.container) << r.r << r.c << r.rs << r.cs;
    }

    // Checks in an order that lets each step rely on the one before: the name is unique, then the
    // widget has the right class and parent, and only then is its cell read from the parent's
    // grid.
    void cells()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, container);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, rowSpan);
        QFETCH(int, columnSpan);
        Form &f = *shared;
        // A missing or repeated name fails here, so formWidget() further down finds its single
        // match.
        QCOMPARE(formObjects(f.window, name).size(), 1);
        // Labels and separators are never looked up; every other name must be unique in the
        // whole window, file panels included, or a lookup by name could land in a panel. The
        // file dialogs the panels open over the window are windows of their own.
        if (!name.startsWith(QLatin1String("label")) && !name.startsWith(QLatin1String("line"))) {
            int named = 0;
            // Searches again without the panel filter of formObjects(), since this count has to
            // include what the panels contain.
            for (QObject *o : f.window.findChildren<QObject *>(name)) {
                bool inDialog = false;
                // Follows the parents to the very top instead of stopping at the window, and once
                // a file dialog has been met the flag stays set for the rest of the walk.
                for (QObject *p = o->parent(); p; p = p->parent())
                    inDialog = inDialog || qobject_cast<QFileDialog *>(p);
                named += inDialog ? 0 : 1;
            }
            // The form's own widget accounts for the 1. A widget of the same name inside a file
            // panel would make it 2, even though the first check passed.
            QCOMPARE(named, 1);
        }
        QWidget *w = formWidget(f.window, name);
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
        QCOMPARE(w->parentWidget()->objectName(), container);
        // The position can be read only from a grid. A container with another layout, or with
        // none, gives null and stops the test at the next line.
        auto *grid = qobject_cast<QGridLayout *>(w->parentWidget()->layout());
        QVERIFY(grid);
        // indexOf() gives -1 for a widget that is a child of the container but not in its grid,
        // and getItemPosition() then leaves these variables alone. They stay at -1, which matches
        // no row of the table.
        int r = -1, c = -1, rs = -1, cs = -1;
        grid->getItemPosition(grid->indexOf(w), &r, &c, &rs, &cs);
        // Put into lists so that one comparison covers row, column and both spans.
        QCOMPARE(QList<int>({r, c, rs, cs}), QList<int>({row, column, rowSpan, columnSpan}));
    }

    // Spacers have no object name, so cells() cannot reach them; here they are found by their
    // place in the grid. The test also checks which cells stay empty and that some grids hold
    // nothing beyond the listed widgets.
    void spacersAndEmptyCells()
    {
        Form &f = *shared;
        struct Spacer
        {
            QGridLayout *grid;
            int row, column;
            QSizePolicy::Policy policy;
        };
        // The last entry differs from the others: its policy is Preferred, so it does not compete
        // for spare width the way an Expanding spacer does.
        const Spacer spacers[] = {
            {f.ui.gridLayout_12, 4, 12, QSizePolicy::Expanding}, {f.ui.gridLayout_19, 0, 0, QSizePolicy::Expanding},
            {f.ui.gridLayout_22, 0, 0, QSizePolicy::Expanding},  {f.ui.gridLayout_13, 0, 5, QSizePolicy::Expanding},
            {f.ui.gridLayout_21, 0, 2, QSizePolicy::Expanding},  {f.ui.gridLayout_20, 0, 12, QSizePolicy::Preferred},
        };
        for (const Spacer &s : spacers) {
            QLayoutItem *item = s.grid->itemAtPosition(s.row, s.column);
            // itemAtPosition() gives null for an empty cell, and spacerItem() gives null when the
            // cell holds a widget, so both cases end here with the name of the grid in the
            // message.
            QVERIFY2(item && item->spacerItem(), qPrintable(s.grid->objectName()));
            QCOMPARE(item->spacerItem()->sizeHint(), QSize(40, 20));
            QCOMPARE(item->spacerItem()->sizePolicy().horizontalPolicy(), s.policy);
        }
        // frame_13 has its label in column 0 and the Value field in column 2, with column 1 left
        // empty.
        QVERIFY(!f.ui.gridLayout_20->itemAtPosition(0, 1));
        // In the grid of "frame", the status frame is in column 0 and BatchCtrlB in column 8;
        // columns 1 to 7 between them hold nothing.
        for (int c = 1; c <= 7; ++c)
            QVERIFY(!f.ui.gridLayout_3->itemAtPosition(0, c));
        // The counts include spacers, so they rule out stray items: frame_3 holds only dispA,
        // frame_6 the colour bar and its button, and frame_10 the cross-section view and three
        // frames below it.
        QCOMPARE(f.ui.gridLayout_5->count(), 1);
        QCOMPARE(f.ui.gridLayout_8->count(), 2);
        QCOMPARE(f.ui.gridLayout_18->count(), 4);
    }

    // Margins and spacings of the grids, found through the widget that owns them. Each of the four
    // margins and both spacings can be a fixed number or -1.
    void layouts_data()
    {
        // Left empty for the grids of the tool-box pages and of the radio column. Those are
        // identified by their owner alone, and layouts() skips the name check.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QMargins>("margins");
        QTest::addColumn<int>("hSpacing");
        QTest::addColumn<int>("vSpacing");
        // -1: the style's default, whatever a fresh grid on a fresh widget gets
        const QMargins d(-1, -1, -1, -1);
        const QMargins zero(0, 0, 0, 0);
        const QMargins three(3, 3, 3, 3);
        QTest::newRow("gridLayout") << "gridLayout"
                                    << "centralwidget" << d << -1 << -1;
        QTest::newRow("gridLayout_2") << "gridLayout_2"
                                      << "frame001" << zero << 3 << 3;
        QTest::newRow("gridLayout_12") << "gridLayout_12"
                                       << "frame_7" << QMargins(6, 6, 6, 6) << 3 << 3;
        QTest::newRow("gridLayout_13") << "gridLayout_13"
                                       << "frame_8" << zero << 6 << 6;
        QTest::newRow("gridLayout_6") << "gridLayout_6"
                                      << "frame_4" << zero << -1 << -1;
        QTest::newRow("gridLayout_7") << "gridLayout_7"
                                      << "frame_5" << zero << -1 << -1;
        QTest::newRow("gridLayout_19") << "gridLayout_19"
                                       << "frame_12" << zero << -1 << -1;
        QTest::newRow("gridLayout_22") << "gridLayout_22"
                                       << "frame_15" << zero << -1 << -1;
        QTest::newRow("gridLayout_5") << "gridLayout_5"
                                      << "frame_3" << zero << 0 << 0;
        QTest::newRow("gridLayout_17") << "gridLayout_17"
                                       << "frame_11" << zero << -1 << -1;
        QTest::newRow("gridLayout_8") << "gridLayout_8"
                                      << "frame_6" << zero << 0 << 3;
        QTest::newRow("gridLayout_18") << "gridLayout_18"
                                       << "frame_10" << zero << -1 << -1;
        QTest::newRow("gridLayout_4") << "gridLayout_4"
                                      << "frame_2" << three << 3 << 3;
        QTest::newRow("gridLayout_20") << "gridLayout_20"
                                       << "frame_13" << three << -1 << -1;
        QTest::newRow("gridLayout_3") << "gridLayout_3"
                                      << "frame" << zero << 3 << 3;
        QTest::newRow("gridLayout_21") << "gridLayout_21"
                                       << "frame_14" << three << -1 << -1;
        // Only the bottom margin is left to the style here; the other three are fixed at 0.
        QTest::newRow("gridLayout_16") << "gridLayout_16"
                                       << "frame_9" << QMargins(0, 0, 0, -1) << -1 << -1;
        QTest::newRow("Save Img/Data page") << ""
                                            << "page_3" << three << 3 << 3;
        QTest::newRow("Save Proc. Data page") << ""
                                              << "page_5" << three << 3 << 3;
        QTest::newRow("radio column") << ""
                                      << "widget" << zero << 3 << 3;
        QTest::newRow("DeGlitch page") << ""
                                       << "page_4" << three << 3 << 3;
        QTest::newRow("Extra page") << ""
                                    << "page" << d << -1 << -1;
    }

    void layouts()
    {
        QFETCH(QString, layout);
        QFETCH(QString, owner);
        QFETCH(QMargins, margins);
        QFETCH(int, hSpacing);
        QFETCH(int, vSpacing);
        QWidget top;
        // The reference widget has a parent on purpose: a style may use other default margins for
        // a top-level window than for a child widget, and the grids under test belong to child
        // widgets.
        QWidget ref(&top);
        QGridLayout refGrid(&ref);
        // Read from the running style rather than written as numbers, so the test does not depend
        // on the platform or style it runs under.
        const QMargins dm = refGrid.contentsMargins();
        // Replaces a negative entry by the style's value. For the margins (0, 0, 0, -1), for
        // example, left, top and right stay 0 and only the bottom becomes dm.bottom(). A real 0 is
        // kept, since the test is for less than 0.
        auto orDefault = [](int v, int def) { return v < 0 ? def : v; };

        Form &f = *shared;
        QWidget *w = formWidget(f.window, owner);
        QVERIFY(w);
        auto *grid = qobject_cast<QGridLayout *>(w->layout());
        QVERIFY(grid);
        // The grid is reached through its owner, so the name check adds that the expected layout
        // object is the one installed there.
        if (!layout.isEmpty())
            QCOMPARE(grid->objectName(), layout);
        const QMargins expected(orDefault(margins.left(), dm.left()), orDefault(margins.top(), dm.top()),
                                orDefault(margins.right(), dm.right()), orDefault(margins.bottom(), dm.bottom()));
        QCOMPARE(grid->contentsMargins(), expected);
        QCOMPARE(grid->horizontalSpacing(), orDefault(hSpacing, refGrid.horizontalSpacing()));
        QCOMPARE(grid->verticalSpacing(), orDefault(vSpacing, refGrid.verticalSpacing()));
    }

    // Three groups: raised panels, containers without a frame, and sunken lines used as
    // separators.
    void frames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("shadow");
        for (const char *n :
             {"frame_7", "frame_3", "frame_2", "frame_13", "frame_14", "dispA", "VCross", "HCross", "CBar"})
            QTest::newRow(n) << n << int(QFrame::StyledPanel) << int(QFrame::Raised);
        // Without a frame the shadow has no visible effect, so these rows carry -1 and frames()
        // leaves it out.
        for (const char *n :
             {"frame001", "frame_8", "frame_11", "frame_6", "frame_10", "frame_9", "frame_4", "frame_5", "frame_12",
              "frame_15", "frame", "SelectI1Files", "SelectI0Files", "TotalI0ofI1XAFS", "TotalI0ofI0XAFS"})
            QTest::newRow(n) << n << int(QFrame::NoFrame) << -1;
        for (const char *n : {"line_3", "line_2"})
            QTest::newRow(n) << n << int(QFrame::HLine) << int(QFrame::Sunken);
        // The eight separators are QFrame objects whose direction is given only by the shape, so a
        // wrong shape would turn a dividing line by a quarter.
        for (const char *n : {"line_10", "line_8", "line_4", "line", "line_5", "line_6"})
            QTest::newRow(n) << n << int(QFrame::VLine) << int(QFrame::Sunken);
    }

    void frames()
    {
        QFETCH(QString, name);
        QFETCH(int, shape);
        QFETCH(int, shadow);
        Form &f = *shared;
        // The cast fails for a widget that is not a QFrame. The file panels in the table therefore
        // have to stay derived from QFrame.
        auto *frame = qobject_cast<QFrame *>(formWidget(f.window, name));
        QVERIFY(frame);
        QCOMPARE(int(frame->frameShape()), shape);
        // The guard is for -1, which marks a row without an expected shadow.
        if (shadow >= 0)
            QCOMPARE(int(frame->frameShadow()), shadow);
    }

    // Limits, size policies and horizontal stretch of the widgets where the form sets something
    // special. Each row gives both sizes in full, so an unlimited side has to be stated too.
    void sizes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        QTest::addColumn<int>("hPolicy");
        QTest::addColumn<int>("vPolicy");
        QTest::addColumn<int>("hStretch");
        // The maximum of a widget that has no limit. A row such as QSize(50, M) therefore
        // restricts the width and leaves the height free.
        const int M = QWIDGETSIZE_MAX;
        const QSize none(0, 0);
        const QSize open(M, M);
        // Short names keep the rows on one line. N is the odd one out: it is not a policy but
        // leaves that direction unchecked.
        const int P = QSizePolicy::Preferred, E = QSizePolicy::Expanding, X = QSizePolicy::Maximum,
                  F = QSizePolicy::Fixed, N = noPolicy;
        QTest::newRow("dispA") << "dispA" << QSize(600, 600) << open << E << E << 0;
        QTest::newRow("VCross") << "VCross" << QSize(100, 0) << open << N << E << 0;
        QTest::newRow("HCross") << "HCross" << QSize(0, 100) << open << N << N << 0;
        QTest::newRow("CBar") << "CBar" << QSize(20, 0) << open << N << E << 0;
        // At most 18 pixels wide and at least 30 high, so the button stays a narrow upright strip
        // below the colour bar, which is in the cell above it in the same grid.
        QTest::newRow("CBarAll") << "CBarAll" << QSize(0, 30) << QSize(18, M) << F << N << 0;
        QTest::newRow("SelectI1Files") << "SelectI1Files" << QSize(0, 10) << open << N << N << 0;
        QTest::newRow("SelectI0Files") << "SelectI0Files" << QSize(0, 10) << open << N << N << 0;
        QTest::newRow("frame001") << "frame001" << none << open << P << X << 0;
        QTest::newRow("frame_3") << "frame_3" << none << open << E << E << 0;
        QTest::newRow("frame_11") << "frame_11" << none << open << P << E << 0;
        QTest::newRow("frame_6") << "frame_6" << none << open << X << P << 0;
        QTest::newRow("frame_9") << "frame_9" << none << open << X << X << 0;
        QTest::newRow("ClearDark") << "ClearDark" << none << QSize(50, M) << N << N << 0;
        QTest::newRow("ShowBG") << "ShowBG" << none << QSize(50, M) << N << N << 0;
        QTest::newRow("SuggestingElm") << "SuggestingElm" << none << QSize(30, M) << N << N << 0;
        QTest::newRow("SuggestingEdge") << "SuggestingEdge" << none << QSize(40, M) << N << N << 0;
        QTest::newRow("SuggestingEeV") << "SuggestingEeV" << QSize(70, 0) << open << N << N << 0;
        QTest::newRow("DPreE") << "DPreE" << none << QSize(40, M) << N << N << 0;
        QTest::newRow("DPostS") << "DPostS" << none << QSize(40, M) << N << N << 0;
        QTest::newRow("ThJumpSigma") << "ThJumpSigma" << none << QSize(40, M) << N << N << 0;
        for (const char *n : {"ShowTavrinel", "ShowImgProc", "OpenCalibCtrl", "ShowAnalyzer"})
            QTest::newRow(n) << n << none << open << X << F << 0;
        // The two width fields and ImgNo are the rows with stretch 1. Their maximum widths still
        // cap what they can gain from it, here 40 pixels.
        QTest::newRow("HWidth") << "HWidth" << none << QSize(40, M) << X << F << 1;
        QTest::newRow("VWidth") << "VWidth" << none << QSize(40, M) << X << F << 1;
        QTest::newRow("ImgNo") << "ImgNo" << QSize(10, 0) << QSize(60, M) << X << F << 1;
        QTest::newRow("ZoomIn") << "ZoomIn" << none << QSize(80, M) << N << N << 0;
        // These show numbers that change at run time. They have no width limit and the highest
        // stretch in the table, so they can take a larger share of spare room.
        for (const char *n : {"Position", "DarkValue", "EShiftFromStd", "EShiftOnTbl"})
            QTest::newRow(n) << n << none << open << N << N << 2;
        QTest::newRow("SaveDataCfgB") << "SaveDataCfgB" << QSize(10, 0) << open << N << N << 0;
        QTest::newRow("NormalizeEShift") << "NormalizeEShift" << QSize(30, 0) << open << N << N << 0;
    }

    void sizes()
    {
        QFETCH(QString, name);
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        QFETCH(int, hPolicy);
        QFETCH(int, vPolicy);
        QFETCH(int, hStretch);
        Form &f = *shared;
        QWidget *w = formWidget(f.window, name);
        QVERIFY(w);
        // Compared exactly, so a limit that is missing shows up as well as a wrong one: without it
        // the minimum would be 0 and the maximum QWIDGETSIZE_MAX.
        QCOMPARE(w->minimumSize(), minimum);
        QCOMPARE(w->maximumSize(), maximum);
        // Skipped for -1, so a row without a stated policy does not pin down the class's own
        // default, which differs between kinds of widget.
        if (hPolicy != noPolicy)
            QCOMPARE(int(w->sizePolicy().horizontalPolicy()), hPolicy);
        if (vPolicy != noPolicy)
            QCOMPARE(int(w->sizePolicy().verticalPolicy()), vPolicy);
        // Checked for every row; 0 means that no stretch is set.
        QCOMPARE(w->sizePolicy().horizontalStretch(), hStretch);
    }

    // The source texts of the form, without a translator installed. The third column says whether
    // the text must be aligned to the right, as the number fields and value labels are.
    void texts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("right");
        struct Row
        {
            const char *name, *text;
            bool right;
        };
        // SuggestingEeV is "0" in the bare form. The full window replaces it with the edge energy,
        // so the test of the Body expects "8984.36" for the same field. Leading and trailing
        // spaces, as in label_11, are part of the text and are compared too.
        const Row rows[] = {
            {"UseI0", "Use", false},
            {"FluoType", "Fluo. Type", false},
            {"SelectDark", "Dark Data", false},
            {"ClearDark", "Clear", false},
            {"DarkFileName", "", false},
            {"SelectBG", "BG Data", false},
            {"ShowBG", "Show", false},
            {"label_12", "Total I0 of I1", false},
            {"label_13", "Total I0 of I0", false},
            {"UseSuggestElm", "Suggest Elm.", false},
            {"SuggestingElm", "Cu", false},
            {"SuggestingEeV", "0", true},
            {"label_15", "[eV]", false},
            {"label_8", "dPreE", false},
            {"DPreE", "-20", true},
            {"label_9", "dPostS", false},
            {"DPostS", "20", true},
            {"label_10", "[eV]", false},
            {"label_16", "Th. Jmp.", false},
            {"ThJumpSigma", "1", true},
            {"label_17", "sgm.", false},
            {"label_5", "Img. Select :", false},
            {"ShowData", "Data", false},
            {"ShowI0", "I0", false},
            {"ShowShiftMap", "Shift", false},
            {"ShowResAnalysis", "Res. Analysis", false},
            {"ShowTavrinel", "Show Spectrum", false},
            {"ShowImgProc", "Show Img. Proc.", false},
            {"OpenCalibCtrl", "Show Cali. Ctrl.", false},
            {"ShowAnalyzer", "Show Analyzer", false},
            {"ShowAnalyzer2", "Show Analyser2", false},
            {"label", "xw", false},
            {"HWidth", "10", true},
            {"label_2", "yw", false},
            {"VWidth", "10", true},
            {"Prev", "...", false},
            {"Next", "...", false},
            {"label_7", "Img. No.", false},
            {"ImgNo", "0", true},
            {"ZoomIn", "Zoom in", false},
            {"ResetScale", "Reset Scale", false},
            {"label_3", "Val:", false},
            {"Value", "0.0", true},
            {"Position", "(0,0)", true},
            {"label_6", "Dark : ", false},
            {"DarkValue", "0.0", true},
            {"label_11", "   dE from Std.: ", false},
            {"EShiftFromStd", "0.0", true},
            {"label_4", "    from Tbl.: ", false},
            {"EShiftOnTbl", "0.0", true},
            {"label_14", "Selected Area", false},
            {"BoxSize", "", false},
            {"BatchCtrlB", "Batch Ctrl.", false},
            {"CheckVals", "Chk Vals", false},
            {"SaveImage", "Save Image", false},
            {"SaveData", "Save Data", false},
            {"SaveDataCfgB", "Cfg.", false},
            {"SaveFlatDark", "Save Flat Dark", false},
            {"SaveEachSpectrum", "Save Each Spectrum", false},
            {"SaveAsNormalizedXAFS", "Normalized XAFS", false},
            {"SaveAsRawXAFS", "Raw XAFS", false},
            {"SaveAsRaw", "Raw", false},
            {"NormalizeEShift", "NES", false},
            {"ShowProcImg", "", false},
            {"DeGlitch", "de Glitch", false},
            {"DeGlitchFactor", "2.0", true},
            {"DeGlitchRatio", "0.1", true},
            {"ExecFourierA", "Exec F.A.", false},
        };
        for (const Row &r : rows)
            QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromLatin1(r.text) << r.right;
    }

    void texts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, right);
        Form &f = *shared;
        QWidget *w = formWidget(f.window, name);
        QVERIFY(w);
        // Read through the property system because labels, buttons and line edits have no common
        // base class with a text() function, while each of them has a property of that name.
        QCOMPARE(w->property("text").toString(), text);
        // Push buttons and check boxes have no such property and give an invalid variant; for them
        // the alignment is not checked.
        const QVariant alignment = w->property("alignment");
        // A right-aligned row must match rightAligned completely. For the others only the
        // AlignRight bit is ruled out: a label with AlignLeft | AlignVCenter has the value 1 + 128
        // = 129, which does not contain the 2 of AlignRight.
        if (right)
            QCOMPARE(Qt::Alignment(alignment.toInt()), rightAligned);
        else if (alignment.isValid())
            QVERIFY(!(Qt::Alignment(alignment.toInt()) & Qt::AlignRight));
    }

    void initialStates()
    {
        // Its own form, because the click further down changes which view is selected and the
        // shared one must stay as built.
        Form f;
        const Ui_Body &ui = f.ui;
        QVERIFY(ui.UseI0->isChecked());
        QVERIFY(!ui.FluoType->isChecked());
        QVERIFY(!ui.UseSuggestElm->isChecked());
        QVERIFY(!ui.ShowProcImg->isChecked());

        const QList<QRadioButton *> views {ui.ShowData, ui.ShowI0, ui.ShowShiftMap, ui.ShowResAnalysis};
        const QList<QRadioButton *> exports {ui.SaveAsNormalizedXAFS, ui.SaveAsRawXAFS, ui.SaveAsRaw};
        // Radio buttons exclude each other among siblings of one parent. The views sit in frame_8
        // and the export choices in "widget", so these are two separate groups and each must start
        // with exactly one button checked.
        for (const QList<QRadioButton *> &group : {views, exports}) {
            int checked = 0;
            for (QRadioButton *b : group)
                checked += b->isChecked() ? 1 : 0;
            QCOMPARE(checked, 1);
        }
        QVERIFY(ui.ShowData->isChecked());
        QVERIFY(ui.SaveAsNormalizedXAFS->isChecked());
        // exclusive among themselves: choosing another view drops the first
        ui.ShowShiftMap->click();
        // Without exclusivity ShowData would stay checked next to the button just clicked.
        QVERIFY(!ui.ShowData->isChecked());
        // The click must not reach across to the other group, which keeps its own choice.
        QVERIFY(ui.SaveAsNormalizedXAFS->isChecked());

        QCOMPARE(ui.SuggestingEdge->count(), 4);
        QStringList edges;
        for (int i = 0; i < ui.SuggestingEdge->count(); ++i)
            edges << ui.SuggestingEdge->itemText(i);
        QCOMPARE(edges, QStringList({"K", "L1", "L2", "L3"}));
        QCOMPARE(ui.SuggestingEdge->currentIndex(), 0);

        QVERIFY(ui.ImgNo->isReadOnly());
        QCOMPARE(ui.ImgNo->toolTip(), QStringLiteral("<html><head/><body><p>AAAAA</p></body></html>"));
        QCOMPARE(ui.ImgNo->styleSheet(), paleYellow);
        QCOMPARE(ui.Value->styleSheet(), paleYellow);
        QVERIFY(!ui.Value->isReadOnly());
        QCOMPARE(ui.NormalizeEShift->toolTip(),
                 QStringLiteral("<html><head/><body><p>Deglitch E-Shift Map</p></body></html>"));
        QCOMPARE(ui.DeGlitch->toolTip(),
                 QStringLiteral("<html><head/><body><p>Deglitch Selected Map</p></body></html>"));

        QCOMPARE(ui.Prev->arrowType(), Qt::LeftArrow);
        QCOMPARE(ui.Next->arrowType(), Qt::RightArrow);
        QCOMPARE(ui.SeekBar->orientation(), Qt::Horizontal);
        // The range 0 to 99 is the one a new QSlider has; the form does not adapt it to a number
        // of images.
        QCOMPARE(ui.SeekBar->minimum(), 0);
        QCOMPARE(ui.SeekBar->maximum(), 99);
        // The caption of the rotated button is kept in textHolder. The form has "B" there, while
        // the full window shows "Set All", as windowFrame() in the test of the Body checks.
        QCOMPARE(ui.CBarAll->textHolder.text(), QStringLiteral("B"));

        QCOMPARE(ui.ToolBox->count(), 4);
        QCOMPARE(ui.ToolBox->currentIndex(), 0);
        // Listed in the order of the tool box, which is not the order of the numbers in the names.
        // Code that switches pages by index depends on this order.
        const QList<QWidget *> pages {ui.page_3, ui.page_5, ui.page_4, ui.page};
        const QStringList titles {"Save Img/Data", "Save Proc. Data", "DeGlitch", "Extra"};
        // The count was checked above, so widget(i) exists for the indexes 0 to 3.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(ui.ToolBox->widget(i), pages[i]);
            QCOMPARE(ui.ToolBox->itemText(i), titles[i]);
        }
    }

    // Guards the 600 by 600 minimum of the image view against a window made too small. It needs a
    // form of its own, since it is shown and resized.
    void imageViewKeepsItsMinimum()
    {
        Form f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // Asks for far less than the view needs. The layout has to enforce the larger minimum,
        // because this bare window has no scroll area that could give way instead.
        f.window.resize(100, 100);
        // Lets pending resize and layout events take effect before the size of the view is read.
        QCoreApplication::processEvents();
        QVERIFY(f.ui.dispA->width() >= 600);
        QVERIFY(f.ui.dispA->height() >= 600);
    }

    // Source texts and their expected translations in the "Body" context. Some of them, such as
    // "Set All", do not occur in the bare form, so japanese() asks the catalogue directly instead
    // of reading widgets.
    void japanese_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("translation");
        QTest::newRow("title") << "Sorbentine" << QStringLiteral("Sorbentine（ソルベンティン）");
        QTest::newRow("batch") << "Batch Ctrl." << QStringLiteral("バッチ制御");
        QTest::newRow("clear as in the panels") << "Clear" << QStringLiteral("消去");
        QTest::newRow("set all") << "Set All" << QStringLiteral("一括適用");
        QTest::newRow("I1 select") << "I1 Data" << QStringLiteral("I1 データ");
        QTest::newRow("I0 select") << "I0 Data" << QStringLiteral("I0 データ");
        QTest::newRow("spectrum view") << "Spectrum at the position" << QStringLiteral("現在位置のスペクトル");
        QTest::newRow("BG picker") << "BG File" << QStringLiteral("バックグラウンドファイル");
        QTest::newRow("BG view") << "BG Specturm" << QStringLiteral("バックグラウンドスペクトル");
        // numbers, units and symbols stay as they are
        for (const char *s :
             {"10", "0", "-20", "20", "1", "Cu", "2.0", "0.1", "0.0", "[eV]", "xw", "yw", "...", "K", "B"})
            QTest::newRow(s) << s << s;
    }

    void japanese()
    {
        QFETCH(QString, source);
        QFETCH(QString, translation);
        QTranslator translator;
        QVERIFY(installTranslation(translator));
        // The context has to be "Body", the class name of the form; the same source text under
        // another context is a different entry in the catalogue.
        QCOMPARE(QCoreApplication::translate("Body", source.toUtf8().constData()), translation);
        // Later tests compare English texts, so the translator must not stay installed. Should the
        // comparison above fail and return early, the destructor of QTranslator takes it out as
        // well.
        QCoreApplication::removeTranslator(&translator);
    }

    void japaneseForm()
    {
        QTranslator translator;
        QVERIFY(installTranslation(translator));
        // Built while the translator is installed, because setupUi() fetches the texts at that
        // moment and stores them in the widgets.
        Form f;
        // Taking the translator out does not change this form: a plain QMainWindow has no code
        // that sets the texts again on a language change. The Japanese texts below are therefore
        // still there.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(f.window.windowTitle(), QStringLiteral("Sorbentine（ソルベンティン）"));
        QCOMPARE(f.ui.ShowTavrinel->text(), QStringLiteral("スペクトル表示"));
        QCOMPARE(f.ui.ToolBox->itemText(0), QStringLiteral("画像/データ保存"));
        QCOMPARE(f.ui.DeGlitch->toolTip(),
                 QStringLiteral("<html><head/><body><p>選択中のマップのグリッチ除去</p></body></html>"));
        // Default values of input fields have to come through unchanged, since they are read as
        // numbers and not merely shown.
        QCOMPARE(f.ui.HWidth->text(), QStringLiteral("10"));
        QCOMPARE(f.ui.ImgNo->toolTip(), QStringLiteral("<html><head/><body><p>AAAAA</p></body></html>"));
        // retranslating without the catalogue brings the English texts back
        f.ui.retranslateUi(&f.window);
        // Shows that retranslateUi() replaces the stored texts and that nothing of the catalogue
        // is left active; the title is checked too because it belongs to the window and not to a
        // child widget.
        QCOMPARE(f.ui.ShowTavrinel->text(), QStringLiteral("Show Spectrum"));
        QCOMPARE(f.window.windowTitle(), QStringLiteral("Sorbentine"));
    }
};

// Creates the QApplication before the test object runs, as widgets require. The .moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestBodyFormLayout)
#include "tst_bodyformlayout.moc"
