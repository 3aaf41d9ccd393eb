// The main window's care of its windows, in both languages and each of the three programs: the
// places kept and put back on the screens present, the analysis panel's rows that scroll and go
// again, the status line of a failed load and of a save, the dialogs' parents and the question
// at close, asked only when closed by hand.
#include "mainwindow/BodyTestKit.h"

#include "app/Log.h"
#include "app/Startup.h"
#include "gui/ProgramInfo.h"
#include "gui/WidgetSettings.h"
#include "mainwindow/MapExport.h"
#include "mainwindow/Workflows.h"
#include "panels/BatchCtrl.h"
#include "panels/CalibCtrl.h"
#include "panels/ElemCtrl.h"
#include "panels/LCFReference.h"
#include "panels/SaveDataCfg.h"
#include "support/TestSupport.h"
#include "widgets/WindowFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

using namespace BodyTestKit;

// Takes the text of a message box as it comes up, and closes it.
class AboutWatch : public QObject
{
public:
    QString text;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                text = box->text();
                QTimer::singleShot(0, box, &QDialog::accept);
            }
        return false;
    }
};

class TestWindowCare : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsDir;

private slots:
    void initTestCase()
    {
        initTestGlobals();
        QVERIFY(settingsDir.isValid());
        // The places go to a settings file of this test's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    }

    void init()
    {
        QSettings(QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsApplication)).clear();
    }

    void clamp_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("placed");
        const QRect hd(0, 0, 1920, 1080);
        const QRect small(0, 0, 1024, 768);
        const QRect right(1920, 0, 1280, 1024);
        QTest::newRow("inside stays") << QRect(100, 50, 600, 400) << QList<QRect>{hd} << QRect(100, 50, 600, 400);
        QTest::newRow("past the right edge")
            << QRect(1700, 50, 600, 400) << QList<QRect> {hd} << QRect(1320, 50, 600, 400);
        QTest::newRow("above and left") << QRect(-300, -20, 600, 400) << QList<QRect>{hd} << QRect(0, 0, 600, 400);
        QTest::newRow("on a larger screen before")
            << QRect(900, 500, 1500, 1040) << QList<QRect>{small} << QRect(0, 0, 1024, 768);
        QTest::newRow("the screen it overlaps most")
            << QRect(1800, 100, 600, 400) << QList<QRect>{hd, right} << QRect(1920, 100, 600, 400);
        QTest::newRow("a screen gone: the first")
            << QRect(4000, 2000, 600, 400) << QList<QRect>{small} << QRect(424, 368, 600, 400);
        QTest::newRow("a work area below a panel")
            << QRect(10, 0, 600, 1080) << QList<QRect>{QRect(0, 40, 1920, 1040)} << QRect(10, 40, 600, 1040);
        QTest::newRow("no screens") << QRect(4000, 2000, 600, 400) << QList<QRect>{} << QRect(4000, 2000, 600, 400);
    }

    void clamp()
    {
        QFETCH(QRect, saved);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, placed);
        QCOMPARE(clampedToScreens(saved, screens), placed);
    }

    void beside_data()
    {
        QTest::addColumn<QRect>("beside");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("room on the right") << QRect(0, 0, 1500, 1070) << QSize(400, 500) << QPoint(1500, 0);
        QTest::newRow("room on the left") << QRect(600, 20, 1300, 900) << QSize(500, 400) << QPoint(100, 20);
        QTest::newRow("no room: at the right edge") << QRect(100, 0, 1600, 900) << QSize(700, 400) << QPoint(1220, 0);
        QTest::newRow("kept on the screen below") << QRect(0, 900, 1500, 100) << QSize(400, 500) << QPoint(1500, 580);
    }

    void beside()
    {
        QFETCH(QRect, beside);
        QFETCH(QSize, size);
        QFETCH(QPoint, at);
        QCOMPARE(placeBeside(beside, size, QRect(0, 0, 1920, 1080)), at);
    }

    void mainWindowFitsFullHd_data() { addLanguageRows(); }

    void firstSize_data()
    {
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<QSize>("free");
        QTest::addColumn<QSize>("first");
        QTest::newRow("room for the line") << QSize(1460, 1015) << QSize(1920, 1080) << QSize(1460, 1035);
        QTest::newRow("just room for the line") << QSize(1460, 1030) << QSize(1920, 1080) << QSize(1460, 1050);
        QTest::newRow("room for the contents only") << QSize(1460, 1045) << QSize(1920, 1080) << QSize(1460, 1045);
        QTest::newRow("no room") << QSize(1460, 1045) << QSize(1920, 1040) << QSize(1475, 1010);
    }

    void firstSize()
    {
        QFETCH(QSize, natural);
        QFETCH(QSize, free);
        QFETCH(QSize, first);
        QCOMPARE(firstWindowSize(natural, free, 15, 20), first);
    }

    // On a 1920 x 1080 screen the window opens with all of its contents, title bar included:
    // nothing scrolls.
    void mainWindowFitsFullHd()
    {
        QFETCH(bool, japanese);
        DesktopFont font;
        Language language(japanese);
        QVERIFY(language.ok());
        Body body(nullptr);
        // Before the window is first shown it asks for all of its contents.
        const QSize natural = body.minimumSizeHint().expandedTo(body.sizeHint());
        const QString sizes = QStringLiteral("%1 x %2").arg(natural.width()).arg(natural.height());
        QVERIFY2(natural.width() <= 1920, qPrintable(sizes));
        QVERIFY2(natural.height() + titleBarHeight <= 1080, qPrintable(sizes));
        const QSize first = firstWindowSize(natural, QSize(1920, 1080), 15, statusLineHeight());
        QVERIFY2(first.width() >= natural.width() && first.height() >= natural.height(), qPrintable(sizes));
    }

    void placesComeBack_data() { addLanguageRows(); }

    // Saved at close and put back at the next start: the panels where the user left them, and
    // a place from a larger screen clamped onto the one present.
    void placesComeBack()
    {
        QFETCH(bool, japanese);
        Language language(japanese);
        QVERIFY(language.ok());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QSize analyserSize;
        {
            Body body(nullptr);
            body.parts().windowCare.restoreWindowPlaces(true);
            body.show();
            QVERIFY(QTest::qWaitForWindowExposed(&body));
            body.parts().analyzer->show();
            // Once it has come up where the program puts it, the user moves it.
            QTest::qWait(100);
            body.parts().analyzer->move(screen.topLeft() + QPoint(40, 30));
            body.parts().analyzer->resize(500, 300);
            body.parts().calibCtrl->show();
            body.parts().calibCtrl->move(screen.topLeft() + QPoint(70, 60));
            QTRY_COMPARE(body.parts().analyzer->pos(), screen.topLeft() + QPoint(40, 30));
            // The panel is as large as its rows need at least, larger than the screen here.
            analyserSize = body.parts().analyzer->size();
            body.parts().windowCare.confirmQuit = [] { return true; };
            body.close();
        }
        QSettings settings(QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsApplication));
        // The batch window was never shown: it has no place to keep.
        QVERIFY(!settings.contains(QStringLiteral("windows/BatchWindow/pos")));
        // A place from a larger screen.
        settings.setValue(QStringLiteral("windows/ImageProcessor/pos"), QPoint(3000, 2000));
        settings.setValue(QStringLiteral("windows/ImageProcessor/size"), QSize(5000, 300));
        settings.sync();
        Body body(nullptr);
        body.parts().windowCare.restoreWindowPlaces(false);
        // Where it was, moved and cut just enough to lie on the screen with its title bar.
        const QRect was(screen.topLeft() + QPoint(40, 30), analyserSize + QSize(0, titleBarHeight));
        const QRect back(body.parts().analyzer->pos(), body.parts().analyzer->size() + QSize(0, titleBarHeight));
        QCOMPARE(back, clampedToScreens(was, {screen}));
        QVERIFY(screen.contains(back));
        if (screen.contains(was))
            QCOMPARE(back, was);
        QCOMPARE(body.parts().calibCtrl->pos(), screen.topLeft() + QPoint(70, 60));
        const QRect proc(body.parts().imgProc.pos(), body.parts().imgProc.size() + QSize(0, titleBarHeight));
        QVERIFY2(
            screen.contains(proc),
            qPrintable(QStringLiteral("%1 %2 %3 %4").arg(proc.x()).arg(proc.y()).arg(proc.width()).arg(proc.height())));
        QCOMPARE(proc.width(), screen.width());
        // Restored windows stay hidden until asked for.
        QVERIFY(!body.parts().analyzer->isVisible());
        // Without keepAtClose (a run with -x) closing keeps the places as they were.
        body.show();
        body.parts().analyzer->show();
        body.parts().calibCtrl->show();
        body.parts().calibCtrl->move(screen.topLeft() + QPoint(90, 80));
        QTRY_COMPARE(body.parts().calibCtrl->pos(), screen.topLeft() + QPoint(90, 80));
        body.close();
        settings.sync();
        QCOMPARE(settings.value(QStringLiteral("windows/CalibrationPanel/pos")).toPoint(),
                 screen.topLeft() + QPoint(70, 60));
    }

    void sizesComeBack_data()
    {
        QTest::addColumn<QString>("group");
        QTest::newRow("main window") << QStringLiteral("MainWindow");
        QTest::newRow("Stack Analysis panel") << QStringLiteral("StackAnalysisPanel");
        QTest::newRow("batch guide") << QStringLiteral("BatchGuide");
        QTest::newRow("spectrum view") << QStringLiteral("SpectrumAtThePosition");
    }

    // A window comes back as large as it was left, also when its contents would make it larger
    // (the main window's, all asked for until it is first shown).
    void sizesComeBack()
    {
        QFETCH(QString, group);
        Body body(nullptr);
        QWidget *window = nullptr;
        for (const auto &p : body.parts().windowCare.placedWindows())
            if (p.second == group)
                window = p.first;
        if (!window && group == QLatin1String("StackAnalysisPanel") && SORBENTINE_BUILD != 0)
            QSKIP("only the current build has the phase analysis");
        QVERIFY2(window, qPrintable(group));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Smaller than the screen with its frame, larger than the window's least size.
        const QSize least = group == QLatin1String("MainWindow") ? QSize(300, 200) : window->minimumSizeHint();
        const QSize left = least.expandedTo(QSize(300, 200)) + QSize(20, 10);
        if (left.width() + 40 > screen.width() || left.height() + 100 > screen.height())
            QSKIP(qPrintable(QStringLiteral("%1 x %2 does not fit this screen").arg(left.width()).arg(left.height())));
        QSettings settings(QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsApplication));
        settings.setValue(QStringLiteral("windows/%1/pos").arg(group), screen.topLeft() + QPoint(20, 40));
        settings.setValue(QStringLiteral("windows/%1/size").arg(group), left);
        settings.sync();
        body.parts().windowCare.restoreWindowPlaces(false);
        body.show();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::qWait(100);
        QTRY_COMPARE(window->size(), left);
    }

    void analysisPanelRows_data() { addLanguageRows(); }

    // With 30 reference rows and 30 element rows the panel stays within a 1000-pixel screen;
    // a row's button takes it away, the later rows move up with their numbers; rows 10 and up
    // line up with the first nine.
    void analysisPanelRows()
    {
        QFETCH(bool, japanese);
        DesktopFont font;
        Language language(japanese);
        QVERIFY(language.ok());
        Analyzer a;
        while (a.refs.size() < 30)
            a.AddRef->click();
        QStringList names;
        for (const char *s : {"Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr",
                              "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb"})
            names << QString::fromLatin1(s);
        a.setTargetElements(names.join(QLatin1Char(' ')));
        QCOMPARE(a.elems.size(), 30);
        a.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a));
        QTRY_VERIFY(a.height() >= a.minimumSizeHint().height());
        QVERIFY2(a.height() + titleBarHeight <= tallestFramedWindow, qPrintable(QString::number(a.height())));
        auto *area = a.findChild<QScrollArea *>(QStringLiteral("RefBaseScroll"));
        QVERIFY(area);
        QTRY_VERIFY(area->verticalScrollBar()->isVisible());
        QVERIFY(!area->horizontalScrollBar()->isVisible());

        // Rows 10 and up line up with rows 1 to 9.
        QTRY_VERIFY(a.refs.at(9)->isVisible());
        for (int i : {1, 9, 10, 29}) {
            QCOMPARE(a.refs.at(i)->XFS->Select->width(), a.refs.at(0)->XFS->Select->width());
            QCOMPARE(a.refs.at(i)->IsVictreen->mapTo(a.RefBase, QPoint()).x(),
                     a.refs.at(0)->IsVictreen->mapTo(a.RefBase, QPoint()).x());
        }

        // Row 2's button: the rows after it move up and take the numbers one less.
        LCFReference *third = a.refs.at(3);
        auto *remove = qobject_cast<QToolButton *>(a.refs.at(2)->property("removeButton").value<QObject *>());
        QVERIFY(remove);
        remove->click();
        QCOMPARE(a.refs.size(), 29);
        QCOMPARE(a.refs.at(2), third);
        QCOMPARE(third->XFS->Select->text(), Analyzer::tr("Select Ref%1").arg(3));
        QCOMPARE(a.refs.last()->XFS->Select->text(), Analyzer::tr("Select Ref%1").arg(29));
        // A row the panel does not have: refused, nothing changes.
        QVERIFY(!a.removeRef(29));
        QVERIFY(!a.removeRef(-1));
        QCOMPARE(a.refs.size(), 29);
        // The map selection keeps its ids by row.
        a.refs.at(2)->Show->setChecked(true);
        QCOMPARE(a.currentMap(), a.refs.at(2)->maps.at(0));
    }

    void analysisPanelOnLaptop_data() { addLanguageRows(); }

    // The analysis panel, title bar and frame with it, fits a 1366-pixel-wide screen, and the
    // statistics of a fit, however long their numbers, leave it as narrow as it was.
    void analysisPanelOnLaptop()
    {
        QFETCH(bool, japanese);
        DesktopFont font;
        Language language(japanese);
        QVERIFY(language.ok());
        Analyzer a;
        // Room for the frame of a window manager's window on either side.
        const int least = a.minimumSizeHint().width();
        QVERIFY2(least + 2 * 10 <= 1366, qPrintable(QString::number(least)));
        if (!a.FitStatistics)
            return;
        a.FitStatistics->setText(Analyzer::tr("Squared R-factor %1, reduced χ² %2")
                                     .arg(QStringLiteral("-1.23457e-305"), QStringLiteral("-1.23457e-305")));
        QCOMPARE(a.minimumSizeHint().width(), least);
    }

    // The batch word takes the row away as the button does; its answer comes at once.
    void removeWord()
    {
        Body b(nullptr);
        Analyzer *a = b.parts().analyzer;
        LCFReference *second = a->refs.at(1);
        b.execCmdSlot(cmdLine(QStringLiteral("analyzer_remove_LCF_std 0")), false);
        if (SORBENTINE_BUILD != 0) {
            // The earlier builds do not know the word.
            QCOMPARE(a->refs.size(), 4);
            return;
        }
        QCOMPARE(a->refs.size(), 3);
        QCOMPARE(a->refs.first(), second);
        QCOMPARE(second->XFS->Select->text(), Analyzer::tr("Select Ref%1").arg(1));
    }

    void statusLine_data() { addLanguageRows(); }

    // A failed load shows its line in the status bar as in the log; the next click in the
    // window takes it away.
    void statusLine()
    {
        QFETCH(bool, japanese);
        Language language(japanese);
        QVERIFY(language.ok());
        QTemporaryDir dir;
        Body b(nullptr);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        // The batch window, partly off the screen, comes back onto it with the red line.
        BatchCtrl *batch = b.parts().batchCtrl;
        batch->show();
        QVERIFY(QTest::qWaitForWindowExposed(batch));
        batch->move(-350, 10);
        QTRY_COMPARE(batch->pos().x(), -350);
        const QString missing = dir.filePath(QStringLiteral("missing_9000_0000.tif"));
        b.readI1Files({missing}, true);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QTRY_VERIFY(batch->frameGeometry().left() >= screen.left());
        QVERIFY(batch->frameGeometry().right() <= screen.right() || batch->frameGeometry().width() > screen.width());
        QTRY_VERIFY(b.parts().windowCare.statusLineText().contains(QStringLiteral("missing_9000_0000.tif")));
        auto *line = b.statusBar()->findChild<QLabel *>(QStringLiteral("statusLine"));
        QVERIFY(line);
        QVERIFY(b.statusBar()->isVisible());
        QVERIFY(line->styleSheet().contains(QStringLiteral("color")));
        // It stays while nothing is done.
        QTest::qWait(300);
        QVERIFY(!b.parts().windowCare.statusLineText().isEmpty());
        QVERIFY(WindowCare::statusLineMs >= 10000);
        QTest::mouseClick(formWidget<QWidget>(b, "ShowData"), Qt::LeftButton);
        QTRY_VERIFY(b.parts().windowCare.statusLineText().isEmpty());
        QVERIFY(!b.statusBar()->isVisible());
    }

    void grownWindowStaysOnScreen_data()
    {
        QTest::addColumn<int>("beyondEdge"); // how far the right edge lies past the screen's at first
        QTest::addColumn<int>("growth"); // how much wider the window then grows; -1: wider than the screen
        QTest::addColumn<bool>("movesBack");
        QTest::newRow("wholly on the screen, grows past its edge") << 0 << 60 << true;
        QTest::newRow("already past the edge") << 30 << 60 << false;
        QTest::newRow("grows wider than the screen") << 0 << -1 << false;
        QTest::newRow("narrower: stays") << 0 << -20 << false;
    }

    // A panel wholly on its screen whose rows grow past the screen's edge (the analysis panel's
    // element rows) moves back onto it, its right edge on the screen's; one placed past the
    // edge, or grown larger than the screen, stays where it is.
    void grownWindowStaysOnScreen()
    {
        QFETCH(int, beyondEdge);
        QFETCH(int, growth);
        QFETCH(bool, movesBack);
        Body b(nullptr);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        BatchCtrl *batch = b.parts().batchCtrl;
        batch->show();
        QVERIFY(QTest::qWaitForWindowExposed(batch));
        // The frame's first fitting onto the screen is done before the window is moved by hand.
        QTRY_VERIFY(!batch->findChild<QObject *>(QStringLiteral("framePlacer"), Qt::FindDirectChildrenOnly));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Room to be made narrower too.
        const int width = std::max(batch->minimumSizeHint().width() + 40, 300);
        QVERIFY(width + 60 < screen.width());
        batch->resize(width, 200);
        QTRY_COMPARE(batch->width(), width);
        // The window's frame, which the screen must hold too.
        const int frame = batch->frameGeometry().width() - batch->width();
        const QPoint at(screen.right() + 1 - width - frame + beyondEdge, screen.top() + 10);
        batch->move(at);
        QTRY_COMPARE(batch->pos(), at);
        const int newWidth = growth == -1 ? screen.width() + 40 : width + growth;
        batch->resize(newWidth, 200);
        QTRY_COMPARE(batch->width(), newWidth);
        QCoreApplication::processEvents();
        if (movesBack)
            QTRY_COMPARE(batch->pos(), QPoint(screen.right() + 1 - newWidth - frame, at.y()));
        else
            QCOMPARE(batch->pos(), at);
    }

    // Every file dialog has the window it is opened from as its parent: it comes up in front
    // of that window.
    void dialogsHaveParents()
    {
        Body b(nullptr);
        const QList<QPair<QWidget *, QWidget *>> opened = {
            {b.parts().darkDialog()->parentWidget(), &b},
            {formWidget<SelectDataFiles>(b, "SelectI1Files")->dialog()->parentWidget()->window(), &b},
            {formWidget<SelectDataFiles>(b, "SelectI0Files")->dialog()->parentWidget()->window(), &b},
            {b.parts().saveDataDialog()->parentWidget(), &b},
            {b.parts().saveImageDialog()->parentWidget(), &b},
            {b.parts().saveEachDialog()->parentWidget(), &b},
            {b.parts().calibCtrl->saveDialog()->parentWidget(), b.parts().calibCtrl},
            {b.parts().calibCtrl->loadDialog()->parentWidget(), b.parts().calibCtrl},
            {b.parts().batchCtrl->loadDialog()->parentWidget(), b.parts().batchCtrl},
            {b.parts().analyzer->refs.first()->XFS->dialog()->parentWidget()->window(), b.parts().analyzer},
            {b.parts().spectrumView->saveDialog()->parentWidget(), b.parts().spectrumView},
        };
        for (const auto &p : opened)
            QCOMPARE(p.first, p.second);
        // And none of the program's dialogs is without one.
        for (QWidget *w : QApplication::allWidgets())
            if (qobject_cast<QFileDialog *>(w))
                QVERIFY2(w->parentWidget(), qPrintable(w->windowTitle()));
        // A dialog stays a window of its own.
        QVERIFY(b.parts().darkDialog()->isWindow());
        QVERIFY(formWidget<SelectDataFiles>(b, "SelectI1Files")->dialog()->isWindow());
    }

    // The I1 and I0 dialogs offer every kind they read first, and open in the folder of the
    // files opened last.
    void dataDialogs()
    {
        QTemporaryDir dir;
        Body b(nullptr);
        for (const char *name : {"SelectI1Files", "SelectI0Files"}) {
            const QStringList filters = formWidget<SelectDataFiles>(b, name)->dialog()->nameFilters();
            QVERIFY(filters.first().startsWith(Body::tr("All supported files (%1)").section(QLatin1Char('('), 0, 0)));
            for (const char *p : {"*.tif", "*.h5", "*.nxs", "*.hdr", "*.txrm"})
                QVERIFY2(filters.first().contains(QLatin1String(p)), p);
            QVERIFY(!filters.first().contains(QLatin1String("* ")));
            QCOMPARE(filters.first().contains(QLatin1String("*.xsp")), std::string(name) == "SelectI0Files");
            QCOMPARE(filters.size() >= 4, true);
        }
        // A count of thousands of images does not widen the panel.
        auto *i1 = formWidget<SelectDataFiles>(b, "SelectI1Files");
        const int width = i1->minimumSizeHint().width();
        i1->Count->setText(QStringLiteral("12345"));
        QCOMPARE(i1->minimumSizeHint().width(), width);
        const QString file = energyFileName(dir.path(), QStringLiteral("a"), 9000);
        QVERIFY(writeImage(file, 4, 4, [](int, int) { return 100; }));
        QVERIFY(loadI1Stack(b, {file}));
        for (const char *name : {"SelectI1Files", "SelectI0Files"})
            QCOMPARE(formWidget<SelectDataFiles>(b, name)->dialog()->directory().absolutePath(),
                     QDir(dir.path()).absolutePath());
    }

    void closeQuestion_data() { addLanguageRows(); }

    // After a 2D run whose maps were not saved, closing by hand asks once; "no" keeps the window;
    // so too after a script run (started with "-x"). A script's quit and saved results never
    // ask; one "Save Data" saves only the map shown, the others still ask.
    void closeQuestion()
    {
        QFETCH(bool, japanese);
        Language language(japanese);
        QVERIFY(language.ok());
        QTemporaryDir dir;
        QStringList files;
        for (int k = 0; k < 3; ++k) {
            files << energyFileName(dir.path(), QStringLiteral("s"), 9000 + k);
            QVERIFY(writeImage(files.last(), 4, 4, [k](int x, int) { return 1000 + 10 * k + x; }));
        }
        for (const char *how : {"by hand", "quit", "saved", "one map saved", "after a script"}) {
            Body b(nullptr);
            int asked = 0;
            bool answer = false;
            b.parts().windowCare.confirmQuit = [&] {
                ++asked;
                return answer;
            };
            connect(&b, &Body::finishing, &b, &QWidget::close);
            b.show();
            QVERIFY(QTest::qWaitForWindowExposed(&b));
            QVERIFY(!b.parts().windowCare.resultsUnsaved());
            QVERIFY(loadI1Stack(b, files));
            b.startLCF2DAnalysis();
            QTRY_VERIFY_WITH_TIMEOUT(!b.parts().runFrame.running(), 20000);
            QVERIFY(b.parts().windowCare.resultsUnsaved());
            const std::string h = how;
            if (h == "after a script") {
                scriptRunStarted();
                scriptRunEnded();
            }
            if (h == "by hand" || h == "after a script") {
                b.close();
                QCOMPARE(asked, 1);
                QVERIFY(b.isVisible());
                answer = true;
                b.close();
                QCOMPARE(asked, 2);
                QVERIFY(!b.isVisible());
            } else if (h == "quit") {
                b.execCmdSlot(cmdLine(QStringLiteral("quit")), false);
                QTRY_VERIFY(!b.isVisible());
                QCOMPARE(asked, 0);
            } else if (h == "one map saved") {
                b.parts().analyzer->refs.first()->Show->setChecked(true);
                b.parts().saveDataCfg->SaveAsFloatTiff->setChecked(true);
                b.saveData(dir.filePath(QStringLiteral("frac.tif")));
                // The status line names what was written.
                QVERIFY2(b.parts().windowCare.statusLineText().contains(QStringLiteral("frac-")),
                         qPrintable(b.parts().windowCare.statusLineText()));
                QVERIFY(b.parts().windowCare.resultsUnsaved()); // the residual map is not saved
                answer = true;
                b.close();
                QCOMPARE(asked, 1);
            } else {
                QVERIFY(b.parts().workflows.mapExport->saveResults(dir.filePath(QStringLiteral("all.h5"))));
                QVERIFY(!b.parts().windowCare.resultsUnsaved());
                b.close();
                QCOMPARE(asked, 0);
            }
        }
    }

    // The keys: the I1 and I0 files, the data save, the guide, a key per panel, the About box
    // with the version, and quitting through the same way as closing (so it asks too).
    void shortcuts()
    {
        Body b(nullptr);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        auto fire = [&b](const QKeySequence &k) {
            for (QShortcut *s : b.findChildren<QShortcut *>())
                if (s->key() == k && s->context() == Qt::ApplicationShortcut) {
                    emit s->activated();
                    return true;
                }
            return false;
        };
        QVERIFY(fire(QKeySequence(Qt::CTRL + Qt::Key_O)));
        QTRY_VERIFY(formWidget<SelectDataFiles>(b, "SelectI1Files")->dialog()->isVisible());
        formWidget<SelectDataFiles>(b, "SelectI1Files")->dialog()->hide();
        QVERIFY(fire(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_O)));
        QTRY_VERIFY(formWidget<SelectDataFiles>(b, "SelectI0Files")->dialog()->isVisible());
        formWidget<SelectDataFiles>(b, "SelectI0Files")->dialog()->hide();
        QVERIFY(fire(QKeySequence(Qt::CTRL + Qt::Key_S)));
        QTRY_VERIFY(b.parts().saveDataDialog()->isVisible());
        b.parts().saveDataDialog()->hide();
        QVERIFY(fire(QKeySequence(Qt::Key_F1)));
        auto *guide = b.findChild<QTextBrowser *>(QStringLiteral("batchGuide"));
        QVERIFY(guide && guide->isVisible() && guide->isWindow());
        QVERIFY(guide->toPlainText().contains(QStringLiteral("analyzer_remove_LCF_std")));
        guide->hide();
        QVERIFY(fire(QKeySequence(Qt::Key_F2)));
        QTRY_VERIFY(b.parts().analyzer->isVisible());
        QVERIFY(fire(QKeySequence(Qt::Key_F3)));
        QTRY_VERIFY(b.parts().calibCtrl->isVisible());
        QVERIFY(fire(QKeySequence(Qt::Key_F4)));
        QTRY_VERIFY(b.parts().imgProc.isVisible());
        QVERIFY(fire(QKeySequence(Qt::Key_F6)));
        QTRY_VERIFY(b.parts().saveDataCfg->isVisible());
        QVERIFY(fire(QKeySequence(Qt::Key_F7)));
        QTRY_VERIFY(b.parts().batchCtrl->isVisible());
        // The About box names the program and its version; answered from the event loop.
        AboutWatch watch;
        qApp->installEventFilter(&watch);
        QVERIFY(fire(QKeySequence(Qt::Key_F12)));
        qApp->removeEventFilter(&watch);
        const QString about = watch.text;
        QVERIFY2(about.contains(QRegularExpression(QStringLiteral("</b> \\d+\\.\\d+"))), qPrintable(about));
        QVERIFY(about.contains(QString::fromLatin1(programName())));
        // Ctrl+Q closes as closing the window does.
        QVERIFY(fire(QKeySequence(Qt::CTRL + Qt::Key_Q)));
        QTRY_VERIFY(!b.isVisible());
    }

    void titles_data() { addLanguageRows(); }

    // The title names the program, and the phase map's caption is in the interface's language.
    void titles()
    {
        QFETCH(bool, japanese);
        Language language(japanese);
        QVERIFY(language.ok());
        Body b(nullptr);
        // The main window shows no menus.
        QVERIFY(b.menuBar()->actions().isEmpty());
        QCOMPARE(b.parts().phaseMap.shownQuantity(),
                 japanese ? QString::fromUtf8("相マップ") : QStringLiteral("Phase Map"));
        const QString title = QString::fromLatin1(programName());
        if (japanese)
            QVERIFY2(b.windowTitle().startsWith(title + QChar(0xff08)), qPrintable(b.windowTitle()));
        else
            QCOMPARE(b.windowTitle(), title);
    }

    void showRaises_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::newRow("Show Analyzer") << QStringLiteral("ShowAnalyzer") << QStringLiteral("Analyzer");
        QTest::newRow("Show Spectrum") << QStringLiteral("ShowTavrinel") << QStringLiteral("spectrum");
        QTest::newRow("calibration") << QStringLiteral("OpenCalibCtrl") << QStringLiteral("calibration");
        QTest::newRow("image processor") << QStringLiteral("ShowImgProc") << QStringLiteral("imgProc");
        QTest::newRow("save panel") << QStringLiteral("SaveDataCfgB") << QStringLiteral("save");
        QTest::newRow("batch window") << QStringLiteral("BatchCtrlB") << QStringLiteral("batch");
        QTest::newRow("F2") << QStringLiteral("F2") << QStringLiteral("Analyzer");
        QTest::newRow("F5") << QStringLiteral("F5") << QStringLiteral("spectrum");
    }

    // A window already open behind the main window comes to the front, active, by its button or
    // its key alike.
    void showRaises()
    {
        QFETCH(QString, button);
        QFETCH(QString, window);
        Body b(nullptr);
        const QMap<QString, QWidget *> windows = {
            {QStringLiteral("Analyzer"), b.parts().analyzer},     {QStringLiteral("spectrum"), b.parts().spectrumView},
            {QStringLiteral("calibration"), b.parts().calibCtrl}, {QStringLiteral("imgProc"), &b.parts().imgProc},
            {QStringLiteral("save"), b.parts().saveDataCfg},      {QStringLiteral("batch"), b.parts().batchCtrl},
        };
        QWidget *w = windows.value(window);
        QVERIFY(w);
        b.show();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        b.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &b);
        if (button.startsWith(QLatin1Char('F'))) {
            QTest::keyClick(&b, Qt::Key(Qt::Key_F1 + button.mid(1).toInt() - 1));
        } else {
            auto *press = b.findChild<QAbstractButton *>(button);
            QVERIFY(press);
            press->click();
        }
        QTRY_COMPARE(QApplication::activeWindow(), w);
    }

    // The save panel's button saves the results file as save_results_h5 does.
    void saveResultsButton()
    {
        if (SORBENTINE_BUILD != 0) {
            Body b(nullptr);
            QVERIFY(!b.parts().saveDataCfg->findChild<QPushButton *>(QStringLiteral("SaveResultsH5")));
            return;
        }
        QTemporaryDir dir;
        QStringList files;
        for (int k = 0; k < 3; ++k) {
            files << energyFileName(dir.path(), QStringLiteral("s"), 9000 + k);
            QVERIFY(writeImage(files.last(), 4, 4, [k](int x, int) { return 1000 + 10 * k + x; }));
        }
        Body b(nullptr);
        QVERIFY(loadI1Stack(b, files));
        b.startLCF2DAnalysis();
        QTRY_VERIFY_WITH_TIMEOUT(!b.parts().runFrame.running(), 20000);
        auto *button = b.parts().saveDataCfg->findChild<QPushButton *>(QStringLiteral("SaveResultsH5"));
        QVERIFY(button);
        button->click();
        QFileDialog *d = b.parts().saveResultsDialog();
        QTRY_VERIFY(d->isVisible());
        QCOMPARE(d->parentWidget(), b.parts().saveDataCfg);
        const QString out = dir.filePath(QStringLiteral("results.h5"));
        const QString byWord = dir.filePath(QStringLiteral("word.h5"));
        emit d->fileSelected(out);
        d->hide();
        QVERIFY(QFileInfo::exists(out));
        QVERIFY(!b.parts().windowCare.resultsUnsaved());
        QVERIFY(b.parts().windowCare.statusLineText().contains(QStringLiteral("results.h5")));
        QVERIFY(b.parts().workflows.mapExport->saveResults(byWord));
        // The same file as the word writes, apart from the time it was written.
        QCOMPARE(QFileInfo(out).size(), QFileInfo(byWord).size());
    }
};

QTEST_MAIN(TestWindowCare)
#include "tst_windowcare.moc"
