// The main window as built: registered value types, the form's widgets with their initial
// texts and states, the windows that are and are not on screen, the buttons that show them,
// closing, and a construction and short script that raise no connection warnings.

#include "BodyTestKit.h"
#include "support/BodyForm.h"

#include "app/Globals.h"
#include "app/Startup.h"
#include "mainwindow/Body.h"
#include "panels/Analyzer.h"
#include "panels/Analyzer2.h"
#include "panels/BatchCtrl.h"
#include "panels/CalibCtrl.h"
#include "panels/EOFSetup.h"
#include "panels/SaveDataCfg.h"
#include "support/TestSupport.h"
#include "widgets/ColorTables.h"
#include "widgets/VPushButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaType>
#include <QMutex>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTranslator>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace BodyTestKit;

namespace {

// Messages of every thread, collected while a handler is installed.
QMutex messagesMutex;
// Guarded by messagesMutex, because Qt calls the handler on whichever thread logs.
// noWiringWarnings() empties the list before installing the handler and scans it afterwards.
QStringList messages;
// Filled from the return value of qInstallMessageHandler(), so it is still null for a message that
// arrives between installation and assignment; collectMessage() tests for that.
QtMessageHandler previousHandler = nullptr;

// Keeps a copy of the text and then passes the message on, so that the handler installed before,
// Qt Test's own during a run, still logs it.
void collectMessage(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    {
        // The inner block releases the lock before the previous handler runs, so other threads
        // that log are not held up while that handler writes its output.
        QMutexLocker lock(&messagesMutex);
        messages << msg;
    }
    if (previousHandler)
        previousHandler(type, context, msg);
}

// A property of a form object as the tables state it; a few are read through their getters
// because their variants hold enums or lists.
QVariant formProperty(QObject *o, const QByteArray &prop)
{
    // For an object that is not a combo box the cast gives null, the loop condition stops before
    // count() is called, and the result is an empty list rather than a crash.
    if (prop == "items") {
        QStringList items;
        auto *combo = qobject_cast<QComboBox *>(o);
        for (int i = 0; combo && i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    // The page titles in index order, so a comparison with a string list checks the order of the
    // pages as well as their captions.
    if (prop == "itemTexts") {
        QStringList items;
        auto *box = qobject_cast<QToolBox *>(o);
        for (int i = 0; box && i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    // Two unrelated classes have an alignment in the tables, so both are tried; another class
    // gives an invalid variant.
    if (prop == "alignment") {
        if (auto *edit = qobject_cast<QLineEdit *>(o))
            return int(edit->alignment());
        if (auto *label = qobject_cast<QLabel *>(o))
            return int(label->alignment());
        return QVariant();
    }
    // The cast to QFrame also accepts derived classes, QLabel among them. The enum is returned as
    // int because the table rows hold it as int.
    if (prop == "frameShape") {
        auto *frame = qobject_cast<QFrame *>(o);
        return frame ? QVariant(int(frame->frameShape())) : QVariant();
    }
    if (prop == "arrowType") {
        auto *button = qobject_cast<QToolButton *>(o);
        return button ? QVariant(int(button->arrowType())) : QVariant();
    }
    if (prop == "orientation") {
        auto *slider = qobject_cast<QSlider *>(o);
        return slider ? QVariant(int(slider->orientation())) : QVariant();
    }
    // Plain values such as text, checked, currentIndex or maximumWidth come straight from the
    // property system. A name the object does not have gives an invalid variant.
    return o->property(prop.constData());
}

// A window of the program by the name the tests give it.
QWidget *windowNamed(Body &b, const QString &name)
{
    // The parts are held in different ways: some are pointers, imgProc, bgFileSelect and bgView
    // are objects inside parts(), and the dialogs come from accessor calls. The chain turns them
    // into one kind of pointer, which the caller must not delete.
    if (name == "batchCtrl")
        return b.parts().batchCtrl;
    if (name == "spectrumView")
        return b.parts().spectrumView;
    if (name == "calibCtrl")
        return b.parts().calibCtrl;
    if (name == "analyzer")
        return b.parts().analyzer;
    if (name == "analyzer2")
        return b.parts().analyzer2;
    if (name == "imgProc")
        return &b.parts().imgProc;
    if (name == "saveDataCfg")
        return b.parts().saveDataCfg;
    if (name == "bgFileSelect")
        return &b.parts().bgFileSelect;
    if (name == "bgView")
        return &b.parts().bgView;
    if (name == "darkDialog")
        return b.parts().darkDialog();
    if (name == "saveImageDialog")
        return b.parts().saveImageDialog();
    if (name == "saveDataDialog")
        return b.parts().saveDataDialog();
    if (name == "saveEachDialog")
        return b.parts().saveEachDialog();
    // An unknown name gives null. windowsAfterConstruction() and buttonsShowWindows() check for it
    // before using the widget, so a misspelt name fails the test instead of crashing it.
    return nullptr;
}

} // namespace

// metatypes(), formWidgets(), windowFrame() and windowsAfterConstruction() read one shared window.
// The other tests build a Body of their own, because they show, click, close or configure it and
// would otherwise change the state the readers compare with.
class TestBodyForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // First, so that no earlier main window has registered the value types it checks.
    void noWiringWarnings();
    // Qt Test runs the slots in declaration order and takes the rows for a test from the slot of
    // the same name with _data appended, so neither the order nor the names can be changed freely.
    void metatypes_data();
    void metatypes();
    void formWidgets_data();
    void formWidgets();
    void windowFrame();
    void showAnalyzer2Setting_data();
    void showAnalyzer2Setting();
    void windowsAfterConstruction();
    void buttonsShowWindows_data();
    void buttonsShowWindows();
    void closingEmitsFinishing();
    void panelsFit_data();
    void panelsFit();

private:
    // Deletes itself with its contents when the test object goes, which is after cleanupTestCase()
    // has deleted the shared window.
    QTemporaryDir dir;
    Body *body = nullptr; // as constructed; the form tests only read it
    // Builds the window on first use rather than in initTestCase(), since a Body made there would
    // exist before noWiringWarnings() runs and would have registered the value types already.
    Body *sharedBody()
    {
        if (!body)
            body = new Body(nullptr);
        return body;
    }
};

// Runs once before the tests. DataRoot has to point at the temporary directory before a Body is
// built, because windowsAfterConstruction() expects the dark-file dialog to start there.
void TestBodyForm::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    // When initTestCase() fails, Qt Test runs none of the test functions, so no test works with a
    // DataRoot taken from an invalid directory.
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
}

void TestBodyForm::cleanupTestCase()
{
    // Still null when only tests with their own window were selected on the command line; deleting
    // null does nothing.
    delete body;
    body = nullptr;
}

void TestBodyForm::metatypes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("typeId"); // 0: only the name is checked
    QTest::addColumn<int>("size");

    // qMetaTypeId() registers a declared type on its first call, so building these rows already
    // registers the types that have an id here. This is another reason for noWiringWarnings() to
    // come earlier.
    QTest::newRow("XafsSpectrum") << QByteArray("XafsSpectrum") << qMetaTypeId<XafsSpectrum>()
                                  << int(sizeof(XafsSpectrum));
    QTest::newRow("SuggestElm") << QByteArray("SuggestElm") << qMetaTypeId<SuggestElm>() << int(sizeof(SuggestElm));
    // A QVector object is one pointer to its data whatever it holds, so QVector<void *> supplies
    // the expected size without the element type.
    QTest::newRow("QVector<LCFReference*>")
        << QByteArray("QVector<LCFReference*>") << 0 << int(sizeof(QVector<void *>));
    QTest::newRow("QVector<ElemCtrl*>") << QByteArray("QVector<ElemCtrl*>") << 0 << int(sizeof(QVector<void *>));
    QTest::newRow("XafsSpectrum*") << QByteArray("XafsSpectrum*") << qMetaTypeId<XafsSpectrum *>()
                                   << int(sizeof(void *));
    QTest::newRow("CmdLine") << QByteArray("CmdLine") << qMetaTypeId<CmdLine>() << int(sizeof(CmdLine));
    QTest::newRow("AElemsConds*") << QByteArray("AElemsConds*") << 0 << int(sizeof(void *));
}

void TestBodyForm::metatypes()
{
    QFETCH(QByteArray, name);
    QFETCH(int, typeId);
    QFETCH(int, size);
    // QMetaType::type() finds a name only once it has been registered, so the window has to exist
    // before the lookup.
    sharedBody();
    const int id = QMetaType::type(name.constData());
    QVERIFY2(id != QMetaType::UnknownType, name.constData());
    // 0 is QMetaType::UnknownType, which a registered type cannot have, so it can mark the rows
    // without an id to compare.
    if (typeId != 0)
        QCOMPARE(id, typeId);
    // For rows without an id the size is the one check beyond the name: it catches a type of
    // another size registered under it.
    QCOMPARE(QMetaType::sizeOf(id), size);
}

void TestBodyForm::formWidgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QByteArray>("property"); // empty: the class alone
    QTest::addColumn<QVariant>("expected");

    // The row tag joins the name and the property, as in "UseI0 text", or ends in "class" when no
    // property is given, which keeps several rows for one widget apart. A text passed for v
    // becomes a QString variant, a bool or int keeps its type.
    auto add = [](const char *name, const char *cls, const char *prop = "", const QVariant &v = QVariant()) {
        QTest::addRow("%s %s", name, *prop ? prop : "class")
            << QString::fromLatin1(name) << QByteArray(cls) << QByteArray(prop) << v;
    };
    // The flags are compared as one number: AlignRight is 2 and AlignVCenter is 128, so right is
    // 130. A widget aligned right but not centred vertically would fail.
    const int right = int(Qt::AlignRight | Qt::AlignVCenter);
    const int hline = int(QFrame::HLine);
    const int vline = int(QFrame::VLine);
    const QString yellow = QStringLiteral("background-color: rgb(255, 255, 222);");

    // File group.
    add("SelectI1Files", "SelectDataFiles");
    // The part before the slash names a panel and the part after it a widget inside. "Select"
    // occurs in several panels, so the name alone would be ambiguous.
    add("SelectI1Files/Select", "QPushButton", "text", "I1 Data");
    add("line_10", "QFrame", "frameShape", vline);
    add("frame_4", "QFrame");
    add("line_3", "QFrame", "frameShape", hline);
    add("UseI0", "QCheckBox", "text", "Use");
    add("UseI0", "QCheckBox", "checked", true);
    add("SelectI0Files", "SelectDataFiles");
    add("SelectI0Files/Select", "QPushButton", "text", "I0 Data");
    add("line_2", "QFrame", "frameShape", hline);
    add("FluoType", "QCheckBox", "text", "Fluo. Type");
    add("FluoType", "QCheckBox", "checked", false);
    add("line_8", "QFrame", "frameShape", vline);
    add("SelectDark", "QPushButton", "text", "Dark Data");
    add("ClearDark", "QPushButton", "text", "Clear");
    add("ClearDark", "QPushButton", "maximumWidth", 50);
    add("DarkFileName", "QLabel", "text", "");
    add("SelectBG", "QPushButton", "text", "BG Data");
    add("ShowBG", "QPushButton", "text", "Show");
    add("ShowBG", "QPushButton", "maximumWidth", 50);
    add("line_4", "QFrame", "frameShape", vline);
    add("label_12", "QLabel", "text", "Total I0 of I1");
    add("TotalI0ofI1XAFS", "XafsFileSelect");
    add("TotalI0ofI1XAFS/Select", "QPushButton", "maximumWidth", 50);
    add("TotalI0ofI1XAFS/Clear", "QPushButton", "maximumWidth", 50);
    add("label_13", "QLabel", "text", "Total I0 of I0");
    add("TotalI0ofI0XAFS", "XafsFileSelect");
    add("TotalI0ofI0XAFS/Select", "QPushButton", "maximumWidth", 50);

    // Suggestion block.
    add("frame_5", "QFrame");
    add("UseSuggestElm", "QCheckBox", "text", "Suggest Elm.");
    add("UseSuggestElm", "QCheckBox", "checked", false);
    add("SuggestingElm", "QLineEdit", "text", "Cu");
    add("SuggestingElm", "QLineEdit", "maximumWidth", 30);
    // Compared as a whole list, so the order counts too; index 0, checked in the next row, is
    // therefore "K".
    add("SuggestingEdge", "QComboBox", "items", QStringList {"K", "L1", "L2", "L3"});
    add("SuggestingEdge", "QComboBox", "currentIndex", 0);
    add("SuggestingEdge", "QComboBox", "maximumWidth", 40);
    // Cu K from the edge table, 8.98436029 keV, written with 6 significant digits.
    add("SuggestingEeV", "QLineEdit", "text", "8984.36");
    add("SuggestingEeV", "QLineEdit", "minimumWidth", 70);
    add("SuggestingEeV", "QLineEdit", "alignment", right);
    add("label_15", "QLabel", "text", "[eV]");
    add("frame_12", "QFrame");
    add("label_8", "QLabel", "text", "dPreE");
    add("DPreE", "QLineEdit", "text", "-20");
    add("DPreE", "QLineEdit", "maximumWidth", 40);
    add("DPreE", "QLineEdit", "alignment", right);
    add("label_9", "QLabel", "text", "dPostS");
    add("DPostS", "QLineEdit", "text", "20");
    add("DPostS", "QLineEdit", "alignment", right);
    add("label_10", "QLabel", "text", "[eV]");
    add("frame_15", "QFrame");
    add("label_16", "QLabel", "text", "Th. Jmp.");
    add("ThJumpSigma", "QLineEdit", "text", "1");
    add("ThJumpSigma", "QLineEdit", "alignment", right);
    add("label_17", "QLabel", "text", "sgm.");

    // View-selector row.
    add("label_5", "QLabel", "text", "Img. Select :");
    add("ShowData", "QRadioButton", "text", "Data");
    add("ShowData", "QRadioButton", "checked", true);
    add("ShowI0", "QRadioButton", "text", "I0");
    add("ShowI0", "QRadioButton", "checked", false);
    add("ShowShiftMap", "QRadioButton", "text", "Shift");
    add("ShowShiftMap", "QRadioButton", "checked", false);
    add("ShowResAnalysis", "QRadioButton", "text", "Res. Analysis");
    add("ShowResAnalysis", "QRadioButton", "checked", false);
    add("ShowTavrinel", "QPushButton", "text", "Show Spectrum");
    add("ShowImgProc", "QPushButton", "text", "Show Img. Proc.");
    add("OpenCalibCtrl", "QPushButton", "text", "Show Cali. Ctrl.");
    add("ShowAnalyzer", "QPushButton", "text", "Show Analyzer");
    add("ShowAnalyzer2", "QPushButton", "text", "Show Analyser2");

    // Navigation row.
    add("label", "QLabel", "text", "xw");
    add("HWidth", "QLineEdit", "text", "10");
    add("HWidth", "QLineEdit", "maximumWidth", 40);
    add("HWidth", "QLineEdit", "alignment", right);
    add("label_2", "QLabel", "text", "yw");
    add("VWidth", "QLineEdit", "text", "10");
    add("VWidth", "QLineEdit", "alignment", right);
    add("line", "QFrame", "frameShape", vline);
    add("Prev", "QToolButton", "text", "...");
    // Enums are put in the table as int, because formProperty() returns them that way.
    add("Prev", "QToolButton", "arrowType", int(Qt::LeftArrow));
    add("SeekBar", "QSlider", "orientation", int(Qt::Horizontal));
    add("Next", "QToolButton", "text", "...");
    add("Next", "QToolButton", "arrowType", int(Qt::RightArrow));
    add("label_7", "QLabel", "text", "Img. No.");
    add("ImgNo", "QLineEdit", "text", "0");
    add("ImgNo", "QLineEdit", "readOnly", true);
    add("ImgNo", "QLineEdit", "toolTip", "<html><head/><body><p>AAAAA</p></body></html>");
    add("ImgNo", "QLineEdit", "styleSheet", yellow);
    add("ImgNo", "QLineEdit", "minimumWidth", 10);
    add("ImgNo", "QLineEdit", "maximumWidth", 60);
    add("ImgNo", "QLineEdit", "alignment", right);
    add("ZoomIn", "QPushButton", "text", "Zoom in");
    add("ZoomIn", "QPushButton", "maximumWidth", 80);
    add("ResetScale", "QPushButton", "text", "Reset Scale");

    // Value row.
    add("label_3", "QLabel", "text", "Val:");
    add("Value", "QLineEdit", "text", "0.0");
    add("Value", "QLineEdit", "styleSheet", yellow);
    add("Value", "QLineEdit", "alignment", right);
    add("Position", "QLabel", "text", "(0,0)");
    add("Position", "QLabel", "alignment", right);
    add("line_5", "QFrame", "frameShape", vline);
    add("label_6", "QLabel", "text", "Dark : ");
    add("DarkValue", "QLabel", "text", "0.0");
    add("DarkValue", "QLabel", "alignment", right);
    add("line_6", "QFrame", "frameShape", vline);
    add("label_11", "QLabel", "text", "   dE from Std.: ");
    add("EShiftFromStd", "QLabel", "text", "0.0");
    add("EShiftFromStd", "QLabel", "alignment", right);
    add("label_4", "QLabel", "text", "    from Tbl.: ");
    add("EShiftOnTbl", "QLabel", "text", "0.0");
    add("EShiftOnTbl", "QLabel", "alignment", right);

    // Status row.
    add("frame_14", "QFrame");
    add("label_14", "QLabel", "text", "Selected Area");
    add("BoxSize", "QLabel", "text", "");
    add("BatchCtrlB", "QPushButton", "text", "Batch Ctrl.");
    add("CheckVals", "QPushButton", "text", "Chk Vals");

    // Tool box.
    add("ToolBox", "QToolBox", "itemTexts", QStringList {"Save Img/Data", "Save Proc. Data", "DeGlitch", "Extra"});
    add("ToolBox", "QToolBox", "currentIndex", 0);
    // The page names do not follow the page order: page_3 is "Save Img/Data", page_5 "Save Proc.
    // Data", page_4 "DeGlitch" and page "Extra".
    add("page_3", "QWidget");
    add("SaveImage", "QPushButton", "text", "Save Image");
    add("SaveData", "QPushButton", "text", "Save Data");
    add("SaveDataCfgB", "QPushButton", "text", "Cfg.");
    add("SaveDataCfgB", "QPushButton", "minimumWidth", 10);
    add("SaveFlatDark", "QPushButton", "text", "Save Flat Dark");
    add("page_5", "QWidget");
    add("SaveEachSpectrum", "QPushButton", "text", "Save Each Spectrum");
    add("widget", "QWidget");
    add("SaveAsNormalizedXAFS", "QRadioButton", "text", "Normalized XAFS");
    add("SaveAsNormalizedXAFS", "QRadioButton", "checked", true);
    add("SaveAsRawXAFS", "QRadioButton", "text", "Raw XAFS");
    add("SaveAsRawXAFS", "QRadioButton", "checked", false);
    add("SaveAsRaw", "QRadioButton", "text", "Raw");
    add("SaveAsRaw", "QRadioButton", "checked", false);
    add("page_4", "QWidget");
    add("NormalizeEShift", "QPushButton", "text", "NES");
    add("NormalizeEShift", "QPushButton", "toolTip", "<html><head/><body><p>Deglitch E-Shift Map</p></body></html>");
    add("NormalizeEShift", "QPushButton", "minimumWidth", 30);
    add("ShowProcImg", "QCheckBox", "text", "");
    add("ShowProcImg", "QCheckBox", "checked", false);
    add("DeGlitch", "QPushButton", "text", "de Glitch");
    add("DeGlitch", "QPushButton", "toolTip", "<html><head/><body><p>Deglitch Selected Map</p></body></html>");
    add("DeGlitchFactor", "QLineEdit", "text", "2.0");
    add("DeGlitchFactor", "QLineEdit", "alignment", right);
    add("DeGlitchRatio", "QLineEdit", "text", "0.1");
    add("DeGlitchRatio", "QLineEdit", "alignment", right);
    add("page", "QWidget");
    add("ExecFourierA", "QPushButton", "text", "Exec F.A.");

    // Outside the tables.
    add("centralwidget", "QWidget");
    // Rows without a property check that the name finds a single object and that it has the right
    // class.
    add("frame001", "QFrame");
    add("frame_7", "QFrame");
    add("frame_8", "QFrame");
    add("frame_3", "QFrame");
    add("dispA", "ImgDispA");
    add("dispA", "ImgDispA", "minimumSize", QSize(600, 600));
    add("frame_11", "QFrame");
    add("VCross", "CrossSView");
    add("VCross", "CrossSView", "minimumWidth", 100);
    add("frame_6", "QFrame");
    add("CBar", "ColorBar");
    add("CBar", "ColorBar", "minimumWidth", 20);
    add("CBarAll", "VPushButton");
    add("frame_10", "QFrame");
    add("HCross", "CrossSView");
    add("HCross", "CrossSView", "minimumHeight", 100);
    add("frame_2", "QFrame");
    add("frame_13", "QFrame");
    add("frame", "QFrame");
    add("frame_9", "QFrame");
    add("menubar", "QMenuBar");
}

void TestBodyForm::formWidgets()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, className);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);

    QObject *o = formObject(sharedBody(), name);
    // A null result covers both no match and several matches, as the message says, so a duplicated
    // name fails here too.
    QVERIFY2(o, qPrintable(QStringLiteral("no single object named %1").arg(name)));
    // className() names the object's actual class, so a plain Qt widget where ImgDispA or ColorBar
    // belongs fails, and so does a subclass with its own Q_OBJECT.
    QCOMPARE(QByteArray(o->metaObject()->className()), className);
    if (!property.isEmpty())
        QCOMPARE(formProperty(o, property), expected);
}

void TestBodyForm::windowFrame()
{
    // Called for its effect: it makes sure that body is set, so the lines below can use the member
    // directly, even when this test is run alone.
    sharedBody();
    QCOMPARE(body->objectName(), QStringLiteral("Body"));
    QCOMPARE(body->windowTitle(), QStringLiteral("Sorbentine"));
    // The same size as the bare form has, so moving the central widget into a scroll area must
    // leave it alone. The shared window has not been shown, so no window manager has had a say in
    // it.
    QCOMPARE(body->size(), QSize(986, 993));
    QCOMPARE(body->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    QCOMPARE(body->sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    // The form's central widget scrolls inside the window's.
    auto *scroll = qobject_cast<QScrollArea *>(body->centralWidget());
    QVERIFY(scroll);
    // setupUi() makes centralwidget the window's direct central widget, so the Body has to put it
    // into the scroll area afterwards.
    QCOMPARE(scroll->widget(), formWidget<QWidget>(*body, "centralwidget"));
    QVERIFY(body->menuBar()->actions().isEmpty());
    QVERIFY(body->findChildren<QToolBar *>().isEmpty());
    // Searched with findChildren() because QMainWindow::statusBar() creates a bar when there is
    // none, which would alter the shared window.
    QVERIFY(body->findChildren<QStatusBar *>().isEmpty());
    // A global pointer, which must refer to this window's bar. The shared window is the only Body
    // alive at this point.
    QCOMPARE(currentColorBar, formWidget<ColorBar>(*body, "CBar"));
    // The rotated button shows the caption it holds.
    QCOMPARE(formWidget<VPushButton>(*body, "CBarAll")->textHolder.text(), QStringLiteral("Set All"));
    // Before an image is loaded the stacks report -1 for both dimensions, while the position
    // already starts at 0, 0.
    QCOMPARE(body->parts().stacks.width(), -1);
    QCOMPARE(body->parts().stacks.height(), -1);
    QCOMPARE(body->parts().cx, 0);
    QCOMPARE(body->parts().cy, 0);
    QVERIFY(body->parts().stacks.dark() == nullptr);
    // The shift map has its name from the start although its data pointer is still null, so the
    // name does not tell whether a map exists.
    QCOMPARE(body->parts().stacks.shiftMap().name, QStringLiteral("a2d esm"));
    QVERIFY(body->parts().stacks.shiftMap().data == nullptr);
    // The ids number the four views 0 to 3. QButtonGroup::id() returns -1 for a button outside the
    // group, so these lines check membership as well as the number.
    QCOMPARE(body->parts().dispModeGroup.id(formWidget<QRadioButton>(*body, "ShowData")), 0);
    QCOMPARE(body->parts().dispModeGroup.id(formWidget<QRadioButton>(*body, "ShowI0")), 1);
    QCOMPARE(body->parts().dispModeGroup.id(formWidget<QRadioButton>(*body, "ShowShiftMap")), 2);
    QCOMPARE(body->parts().dispModeGroup.id(formWidget<QRadioButton>(*body, "ShowResAnalysis")), 3);
    // Both panels are of the same class, so the title is what tells their setup windows apart on
    // screen.
    QCOMPARE(formWidget<SelectDataFiles>(*body, "SelectI1Files")->eofSetup->windowTitle(), QStringLiteral("I1 Data"));
    QCOMPARE(formWidget<SelectDataFiles>(*body, "SelectI0Files")->eofSetup->windowTitle(), QStringLiteral("I0 Data"));
}

void TestBodyForm::showAnalyzer2Setting_data()
{
    QTest::addColumn<bool>("setting");
    QTest::newRow("off") << false;
    QTest::newRow("on") << true;
}

void TestBodyForm::showAnalyzer2Setting()
{
    QFETCH(bool, setting);
    // The global is put back straight after construction, before the first check, because a
    // failing check returns from the function at once and would leave the changed value for later
    // tests.
    const bool saved = ShowAnalyzer2Button;
    ShowAnalyzer2Button = setting;
    Body b(nullptr);
    ShowAnalyzer2Button = saved;

    // isHidden() reports an explicit hide and already works here; isVisible() would be false for
    // both settings until the window itself is shown.
    QCOMPARE(formWidget<QPushButton>(b, "ShowAnalyzer2")->isHidden(), !setting);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QCOMPARE(formWidget<QPushButton>(b, "ShowAnalyzer2")->isVisible(), setting);
    // The setting is read when the window is built, not later.
    ShowAnalyzer2Button = !setting;
    QCOMPARE(formWidget<QPushButton>(b, "ShowAnalyzer2")->isVisible(), setting);
    ShowAnalyzer2Button = saved;
}

void TestBodyForm::windowsAfterConstruction()
{
    sharedBody();
    // The spectrum window is on screen as soon as the Body is constructed, even though the Body
    // has not been shown.
    QVERIFY(body->parts().spectrumView->isVisible());
    QCOMPARE(body->parts().spectrumView->windowTitle(), QStringLiteral("Spectrum at the position"));
    QCOMPARE(body->parts().windows, QVector<QWidget *> {body->parts().spectrumView});
    QCOMPARE(body->parts().bgView.windowTitle(), QStringLiteral("BG Specturm"));
    QVERIFY(!body->parts().bgView.Normalized->isChecked());
    QVERIFY(body->parts().bgView.autoScale);
    QCOMPARE(body->parts().bgFileSelect.windowTitle(), QStringLiteral("BG File"));
    // These are the names windowNamed() knows, except spectrumView, which is checked above as the
    // one visible window.
    for (const char *name :
         {"batchCtrl", "calibCtrl", "analyzer", "analyzer2", "imgProc", "saveDataCfg", "bgFileSelect", "bgView",
          "darkDialog", "saveImageDialog", "saveDataDialog", "saveEachDialog"}) {
        QWidget *w = windowNamed(*body, QString::fromLatin1(name));
        QVERIFY2(w && !w->isVisible(), name);
    }
    QCOMPARE(body->parts().darkDialog()->fileMode(), QFileDialog::ExistingFiles);
    QCOMPARE(body->parts().darkDialog()->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(body->parts().darkDialog()->nameFilters(),
             QStringList({"RVNQ Files, IMG Files, Tiff Files (*.dat *.img *.tif *.tiff)", "Any Files (* *.*)"}));
    // Both paths go through QDir::absolutePath(), so a trailing slash or a relative form of the
    // same directory does not matter.
    QCOMPARE(QDir(body->parts().darkDialog()->directory()).absolutePath(), QDir(dir.path()).absolutePath());
    QCOMPARE(body->parts().saveImageDialog()->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(body->parts().saveImageDialog()->nameFilters(), QStringList({"Image File (*.png)", "Any Files (* *.*)"}));
    QCOMPARE(body->parts().saveEachDialog()->nameFilters(), QStringList({"XAFS Spectra (*.dat)", "Any Files (* *.*)"}));
}

void TestBodyForm::buttonsShowWindows_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");

    // The first name is the button's object name in the form, the second one a name that
    // windowNamed() understands. The button name also serves as the row tag.
    const char *const pairs[][2] = {
        {"BatchCtrlB", "batchCtrl"},     {"ShowTavrinel", "spectrumView"}, {"OpenCalibCtrl", "calibCtrl"},
        {"ShowAnalyzer", "analyzer"},    {"ShowAnalyzer2", "analyzer2"},   {"ShowImgProc", "imgProc"},
        {"SaveDataCfgB", "saveDataCfg"}, {"SelectBG", "bgFileSelect"},     {"ShowBG", "bgView"},
        {"SelectDark", "darkDialog"},    {"SaveImage", "saveImageDialog"}, {"SaveEachSpectrum", "saveEachDialog"},
    };
    for (const auto &p : pairs)
        QTest::newRow(p[0]) << QString::fromLatin1(p[0]) << QString::fromLatin1(p[1]);
}

void TestBodyForm::buttonsShowWindows()
{
    QFETCH(QString, button);
    QFETCH(QString, window);
    // A new window for each row, so that nothing opened by one button is still open when the next
    // one is tried.
    Body b(nullptr);
    auto *push = qobject_cast<QAbstractButton *>(formObject(&b, button));
    QWidget *w = windowNamed(b, window);
    QVERIFY(push && w);
    // spectrumView is visible from construction, so without this call its row would pass even if
    // the button did nothing.
    w->hide();
    // click() does not need the main window on screen, but it does nothing on a disabled button,
    // so the next check also fails for one that starts disabled.
    push->click();
    QVERIFY(w->isVisible());
    w->close();
}

void TestBodyForm::closingEmitsFinishing()
{
    Body b(nullptr);
    // Attached before the window is shown, so that a signal sent too early would be counted too
    // and make the total differ from 1.
    QSignalSpy spy(&b, &Body::finishing);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    // close() returns false when the window refuses its close event, so a Body that vetoes closing
    // fails here.
    QVERIFY(b.close());
    QCOMPARE(spy.count(), 1);
    QVERIFY(!b.isVisible());
}

// Every connection resolves and every queued argument type is registered: a construction,
// a script that loads both stacks and moves the point, a mouse move and the shutdown raise
// no warning of either kind.
void TestBodyForm::noWiringWarnings()
{
    QStringList i1;
    for (int k = 0; k < 3; ++k) {
        // Three energies, 9000, 9010 and 9020, go into the file names.
        i1 << energyFileName(dir.path(), QStringLiteral("w"), 9000 + 10 * k);
        // Images 4 wide and 3 high whose values depend on place and image: for k = 2 the pixel at
        // x = 3, y = 2 holds 10 + 2 + 3 + 2 = 17.
        QVERIFY(writeImage(i1.last(), 4, 3, [k](int x, int y) { return 10 + k + x + y; }));
    }
    const QString i0 = energyFileName(dir.path(), QStringLiteral("w0"), 9000);
    QVERIFY(writeImage(i0, 4, 3, [](int, int) { return 100; }));

    {
        QMutexLocker lock(&messagesMutex);
        messages.clear();
    }
    // Installed only now, so that messages from writing the files are not collected, but before
    // the Body is built, because its connections are made during construction.
    previousHandler = qInstallMessageHandler(collectMessage);
    {
        // The inner block destroys the window while the handler is still installed, so warnings
        // raised during shutdown are collected as well.
        Body b(nullptr);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        const QStringList script = {
            QStringLiteral("set_band_w 1"),
            QStringLiteral("load_I1_files NEW %1").arg(i1.join(QLatin1Char(' '))),
            QStringLiteral("load_I0_files NEW %1").arg(i0),
            QStringLiteral("seek_image 1"),
            QStringLiteral("move_position 2 1"),
            QStringLiteral("set_band_h 2"),
        };
        b.parts().batchCtrl->BatchCmds->setPlainText(script.join(QLatin1Char('\n')));
        b.parts().batchCtrl->execCmdsSlot();
        // Waits up to 20 seconds while events are handled. The field starts at "10" and the last
        // command sets it to "2", so the new text shows that the script has got to its end and the
        // results below can be read.
        QTRY_COMPARE_WITH_TIMEOUT(formWidget<QLineEdit>(b, "VWidth")->text(), QStringLiteral("2"), 20000);
        QCOMPARE(formWidget<QLineEdit>(b, "HWidth")->text(), QStringLiteral("1"));
        QCOMPARE(b.parts().stacks.images(ImageStacks::Stack::I1).size(), 3);
        QCOMPARE(b.parts().stacks.images(ImageStacks::Stack::I0).size(), 1);
        QCOMPARE(formWidget<QLineEdit>(b, "ImgNo")->text(), QStringLiteral("1"));
        // Each coordinate is padded to four characters, hence the three spaces before the 2 and,
        // after the comma and its own space, before the 1.
        QCOMPARE(formWidget<QLabel>(b, "Position")->text(), QStringLiteral("(   2,    1)"));
        // Fractions are cut off, not rounded: 1.5 gives column 1 and 2.5 gives row 2, both inside
        // the 4 by 3 image.
        formWidget<ImgDispA>(b, "dispA")->setRealMousePos(1.5, 2.5);
        QCOMPARE(b.parts().cx, 1);
        QCOMPARE(b.parts().cy, 2);
    }
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;

    QMutexLocker lock(&messagesMutex);
    for (const QString &m : qAsConst(messages)) {
        // Qt begins its warning about an unknown signal or slot with this text.
        QVERIFY2(!m.contains(QLatin1String("QObject::connect")), qPrintable(m));
        // Qt gives this warning when an argument type of a queued connection is not registered;
        // the slot is then not called.
        QVERIFY2(!m.contains(QLatin1String("Cannot queue arguments")), qPrintable(m));
    }
}

void TestBodyForm::panelsFit_data()
{
    addLanguageRows();
}

// Every tool-box page is shown whole without scroll bars, opening one does not resize the
// window, the colour bar's button shows its whole caption, and the save settings show their
// widgets whole from the first time they are opened.
void TestBodyForm::panelsFit()
{
    QFETCH(bool, japanese);
    DesktopFont font;
    // Has to exist before the Body, since the texts are set during construction and decide how
    // much room the widgets need.
    Language language(japanese);
    QVERIFY(language.ok());
    Body b(nullptr);
    language.leave();
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    // Once its frame is known, the window is fitted to the screen with it.
    QTRY_VERIFY(!b.findChild<QObject *>(QStringLiteral("framePlacer"), Qt::FindDirectChildrenOnly));
    // Taken only after the framePlacer child is gone, because the window may be resized until then
    // and the comparison in the loop would fail for the wrong reason.
    const QSize start = b.size();
    QCOMPARE(formWidget<QToolBox>(b, "ToolBox")->currentIndex(), 0);
    // Goes from the last page down to 0. Page 0 is open at the start, so each step is a real
    // change, and page 0 is opened again after the others: with four pages the order is 3, 2, 1,
    // 0.
    for (int i = formWidget<QToolBox>(b, "ToolBox")->count() - 1; i >= 0; --i) {
        formWidget<QToolBox>(b, "ToolBox")->setCurrentIndex(i);
        // Gives the event loop 20 ms to lay out the opened page before its scroll bars and sizes
        // are read.
        QTest::qWait(20);
        QWidget *page = formWidget<QToolBox>(b, "ToolBox")->widget(i);
        // QToolBox places a page in a scroll area of its own, so the first parent is the viewport
        // and the second the scroll area.
        auto *scroll = qobject_cast<QScrollArea *>(page->parentWidget()->parentWidget());
        QVERIFY(scroll);
        QVERIFY2(!scroll->horizontalScrollBar()->isVisible() && !scroll->verticalScrollBar()->isVisible(),
                 qPrintable(formWidget<QToolBox>(b, "ToolBox")->itemText(i)));
        // Hidden widgets have no meaningful size and scroll bars belong to the views, so both are
        // skipped. Width is held to the full size hint, because a narrower widget would cut its
        // text, height only to the minimum hint.
        for (QWidget *w : page->findChildren<QWidget *>())
            if (w->isVisible() && !qobject_cast<QScrollBar *>(w))
                QVERIFY2(w->width() >= w->sizeHint().width() && w->height() >= w->minimumSizeHint().height(),
                         qPrintable(w->objectName()));
        QCOMPARE(b.size(), start);
    }
    QVERIFY(formWidget<VPushButton>(b, "CBarAll")->height()
            >= formWidget<VPushButton>(b, "CBarAll")->sizeHint().height());

    b.parts().saveDataCfg->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.parts().saveDataCfg));
    // Limited to buttons and labels, whose size hint follows from their text; for an input field
    // the hint says nothing about its content.
    for (QWidget *w : b.parts().saveDataCfg->findChildren<QWidget *>())
        if (w->isVisible() && (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w)))
            QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName()));
    b.parts().saveDataCfg->hide();
}

// Supplies main() with a QApplication, which widgets need. The .moc include after it has to stay,
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestBodyForm)
#include "tst_bodyform.moc"
