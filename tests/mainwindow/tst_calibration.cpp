// Energy calibration through the main window: the panel and its standard, the pass over a
// stack whose halves have their edges 2 eV apart, its statistics and map, the queued hops
// and the batch commands, smoothing and clearing the map, and the energy correction that
// every spectrum of a pixel carries.

#include "CalibTestKit.h"
#include "support/BodyForm.h"

#include "app/Globals.h"
#include "app/Startup.h"
#include "mainwindow/Body.h"
#include "panels/CalibCtrl.h"
#include "support/MapPixels.h"
#include "support/TestSupport.h"
#include "widgets/Tavrinel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cmath>

using namespace BodyTestKit;
using namespace CalibTestKit;

class TestCalibration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void panel();
    void standardFile();
    void standardBaseLineToggle();
    void pass_data();
    void pass();
    void innerProductMode();
    void zeroHeightRegion();
    void queuedHops();
    void passReadsWhatItTookAtStart();
    void stoppedPassSetsNothing();
    void noImageNoPass();
    void batchCommands();
    void normalizeEShift_data();
    void normalizeEShift();
    void normalizeEmptyMap();
    void energyCorrectionFollowsMap();
    void grabs_data();
    void grabs();

private:
    void readStandard();
    // Selects (x, y, w, h) with bins of half sizes (bx, by) and runs a pass through the button.
    void calibrate(int x, int y, int w, int h, int bx, int by);

    QTemporaryDir dir;
    QStringList stack;
    QString stdFile;
    QScopedPointer<Body> body;
};

void TestCalibration::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
    QVERIFY(writeEdgeStack(dir.path(), stack));
    stdFile = dir.filePath(QStringLiteral("std.dat"));
    QVERIFY(writeStandard(stdFile));
}

void TestCalibration::init()
{
    body.reset(new Body(nullptr));
    formWidget<QCheckBox>(*body, "UseI0")->setChecked(false);
    LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I1));
    body->readI1Files(stack, true);
    QVERIFY(watch.waitFor(1));
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).size(), lastEV - firstEV + 1);
}

void TestCalibration::cleanup()
{
    body.reset();
}

void TestCalibration::readStandard()
{
    QSignalSpy loaded(body->parts().calibCtrl, &CalibCtrl::newStdFileLoaded);
    body->parts().calibCtrl->loadStd(stdFile);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(body->parts().calibration.standard().edge, leftEdge);
}

void TestCalibration::calibrate(int x, int y, int w, int h, int bx, int by)
{
    formWidget<QLineEdit>(*body, "HWidth")->setText(QString::number(bx));
    formWidget<QLineEdit>(*body, "VWidth")->setText(QString::number(by));
    formWidget<ImgDispA>(*body, "dispA")->setSelectedArea(x, y, x + w, y + h);
    // The count is 0 from the start of a pass to its end, which comes in one slot; the click
    // reaches the window queued, and the window queues the pass once it has reset the count.
    QSignalSpy queued(body.data(), &Body::doCalibNextPoint);
    body->parts().calibCtrl->ExecCalib->click();
    QTRY_COMPARE(queued.count(), 1);
    QTRY_VERIFY(body->parts().calibration.binCount() > 0);
}

void TestCalibration::panel()
{
    CalibCtrl *p = body->parts().calibCtrl;
    QCOMPARE(p->objectName(), QStringLiteral("CalibCtrl"));
    QCOMPARE(p->windowTitle(), QStringLiteral("Calibration"));
    QCOMPARE(p->size(), QSize(643, 101));
    QCOMPARE(p->SelectStd->Select->text(), QStringLiteral("Select Std."));
    const QStringList names {"Si(111)", "Si(311)", "Si(333)", "Ge(111)", "Ge(333)"};
    const QVector<double> spacings {3.1355316, 1.637478, 1.0451772, 3.2663822, 1.0887941};
    QCOMPARE(p->SelCrystal->count(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(p->SelCrystal->itemText(i), names.at(i));
        p->SelCrystal->setCurrentIndex(i);
        QCOMPARE(p->crystalSpacing(), spacings.at(i));
    }
    QVERIFY(p->CalibTypeDMidX->isChecked());
    p->CalibTypeInnerP->setChecked(true);
    QVERIFY(!p->CalibTypeDMidX->isChecked());
    QVERIFY(p->StdBGSimple->isChecked() && p->TargetBGSimple->isChecked());
    // The two pairs of line forms are independent of each other.
    p->TargetBGVictreen->setChecked(true);
    QVERIFY(p->StdBGSimple->isChecked() && !p->TargetBGSimple->isChecked());
    for (QLineEdit *e : {p->DEMin, p->DEMax, p->DEAvr, p->DESigma}) {
        QCOMPARE(e->text(), QStringLiteral("0"));
        QVERIFY(e->isReadOnly());
    }
    QVERIFY(p->EdgeEeV->text().isEmpty());
    QCOMPARE(p->edgeEnergy(), 0.0);
    p->setEdgeEV(QStringLiteral("8979.5"));
    QCOMPARE(p->edgeEnergy(), 8979.5);
    QVERIFY(p->standard == nullptr);
    // The map dialogs stand in front of the panel they came from.
    QVERIFY(p->saveDialog()->parent() == p && p->loadDialog()->parent() == p);
    QVERIFY(p->saveDialog()->isWindow() && p->loadDialog()->isWindow());
    QCOMPARE(p->saveDialog()->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(p->loadDialog()->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(p->loadDialog()->fileMode(), QFileDialog::ExistingFile);

    QSignalSpy saves(p, &CalibCtrl::saveEMap), loads(p, &CalibCtrl::loadEMap);
    emit p->saveDialog()->fileSelected(QStringLiteral("a.emp"));
    emit p->loadDialog()->fileSelected(QStringLiteral("b.emp"));
    p->loadEShiftMap(QStringLiteral("c.emp"));
    QCOMPARE(saves.count(), 1);
    QCOMPARE(saves.at(0).at(0).toString(), QStringLiteral("a.emp"));
    QCOMPARE(loads.count(), 2);
    QCOMPARE(loads.at(1).at(0).toString(), QStringLiteral("c.emp"));
}

void TestCalibration::standardFile()
{
    readStandard();
    CalibCtrl *p = body->parts().calibCtrl;
    QCOMPARE(p->EdgeEeV->text(), QStringLiteral("9000"));
    QCOMPARE(p->SelectStd->Selected->text(), stdFile);
    QCOMPARE(body->parts().spectrumView->reference.edge, leftEdge);

    // An unreadable file leaves an empty standard, clears the picker, keeps the edge fields.
    QSignalSpy cleared(p->SelectStd, &XafsFileSelect::cleared);
    QSignalSpy loaded(p, &CalibCtrl::newStdFileLoaded);
    p->loadStd(dir.filePath(QStringLiteral("missing.dat")));
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(loaded.count(), 0);
    QVERIFY(p->SelectStd->Selected->text().isEmpty());
    QVERIFY(!p->SelectStd->loaded);
    QVERIFY(p->standard && p->standard->points.isEmpty());
    QCOMPARE(p->EdgeEeV->text(), QStringLiteral("9000"));
    QCOMPARE(body->parts().calibration.standard().edge, leftEdge);
}

void TestCalibration::standardBaseLineToggle()
{
    readStandard();
    CalibCtrl *p = body->parts().calibCtrl;
    p->StdBGVictreen->setChecked(true);
    QCOMPARE(p->standard->linear, 0);
    // The main window keeps the copy taken when the file was read.
    QCOMPARE(body->parts().calibration.standard().linear, 1);
    p->setEdgeEV(QStringLiteral("1"));
    p->StdBGSimple->setChecked(true);
    QCOMPARE(p->standard->linear, 1);
    QCOMPARE(p->EdgeEeV->text(), QStringLiteral("1"));
    // The next file is read with the form now chosen.
    p->StdBGVictreen->setChecked(true);
    p->loadStd(stdFile);
    QCOMPARE(body->parts().calibration.standard().linear, 0);
}

void TestCalibration::pass_data()
{
    QTest::addColumn<QRect>("region");
    QTest::addColumn<int>("bx");
    QTest::addColumn<int>("by");
    QTest::addColumn<bool>("withStandard");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("fields"); // DEMin, DEMax, DEAvr, DESigma
    // Pixel by pixel: 16 values of 0 and 16 of 2, mean 1, population deviation 1.
    QTest::newRow("pixels, whole image") << QRect(0, 0, 8, 4) << 0 << 0 << true << 32
                                         << QStringList {"0", "2", "1", "1"};
    // Two columns of the left half and four of the right in one row: mean 8/6, deviation
    // sqrt((2·(4/3)² + 4·(2/3)²) / 6) = sqrt(8/9).
    QTest::newRow("one row, 2 left and 6 right")
        << QRect(2, 1, 6, 1) << 0 << 0 << true << 6 << QStringList {"0", "2", "1.33333", "0.942809"};
    QTest::newRow("one 3 x 3 bin, left half")
        << QRect(0, 0, 3, 3) << 1 << 1 << true << 1 << QStringList {"0", "0", "0", "0"};
    QTest::newRow("one 3 x 3 bin, right half")
        << QRect(4, 1, 3, 3) << 1 << 1 << true << 1 << QStringList {"2", "2", "2", "0"};
    // Without a standard the map holds the edges themselves.
    QTest::newRow("no standard") << QRect(0, 0, 8, 1) << 0 << 0 << false << 8
                                 << QStringList {"9000", "9002", "9001", "1"};
}

void TestCalibration::pass()
{
    QFETCH(QRect, region);
    QFETCH(int, bx);
    QFETCH(int, by);
    QFETCH(bool, withStandard);
    QFETCH(int, count);
    QFETCH(QStringList, fields);
    if (withStandard)
        readStandard();
    calibrate(region.x(), region.y(), region.width(), region.height(), bx, by);

    QCOMPARE(body->parts().calibration.binCount(), count);
    CalibCtrl *p = body->parts().calibCtrl;
    QCOMPARE(QStringList({p->DEMin->text(), p->DEMax->text(), p->DEAvr->text(), p->DESigma->text()}), fields);

    // Every pixel of a visited bin holds its half's shift; everything else 0.
    const Analyzed2DRes &map = body->parts().stacks.shiftMap();
    QCOMPARE(map.cond.W, stackW);
    QCOMPARE(map.cond.H, stackH);
    const double base = withStandard ? 0 : leftEdge;
    const int cols = (region.width() + 2 * bx) / (2 * bx + 1), rows = (region.height() + 2 * by) / (2 * by + 1);
    for (int y = 0; y < stackH; ++y) {
        for (int x = 0; x < stackW; ++x) {
            const bool inBin = x >= region.x() && x < region.x() + cols * (2 * bx + 1) && y >= region.y()
                && y < region.y() + rows * (2 * by + 1);
            // A 3 x 3 bin takes the edge of the half its centre lies in.
            const int cxOfBin = region.x() + ((x - region.x()) / (2 * bx + 1)) * (2 * bx + 1) + bx;
            const double expected = inBin ? base + (cxOfBin < stackW / 2 ? 0.0 : 2.0) : 0.0;
            QVERIFY2(mapPixel(map, y * stackW + x) == expected,
                     qPrintable(QStringLiteral("(%1, %2): %3, not %4")
                                    .arg(x)
                                    .arg(y)
                                    .arg(mapPixel(map, y * stackW + x))
                                    .arg(expected)));
        }
    }
}

void TestCalibration::innerProductMode()
{
    readStandard();
    calibrate(0, 0, 8, 4, 0, 0);
    const QVector<double> dMidx(body->parts().stacks.shiftMap().data,
                                body->parts().stacks.shiftMap().data + stackW * stackH);

    body->parts().calibCtrl->CalibTypeInnerP->setChecked(true);
    DebugCapture capture;
    calibrate(0, 0, 8, 4, 0, 0);
    const QVector<double> inner(body->parts().stacks.shiftMap().data,
                                body->parts().stacks.shiftMap().data + stackW * stackH);
    QCOMPARE(inner, dMidx);
    QCOMPARE(capture.startingWith(QStringLiteral("CalibCtrl:: CTYPE_INNERP is not impremented.")).size(), 32);
}

void TestCalibration::zeroHeightRegion()
{
    readStandard();
    DebugCapture capture;
    calibrate(0, 2, 8, 0, 0, 0);
    // The one row of the region is still walked; a region of no height is done once its row
    // starts, as the runs and the spectra export count it.
    QCOMPARE(body->parts().calibration.binCount(), 8);
    QCOMPARE(capture.startingWith(QStringLiteral("progress")), QStringList {QStringLiteral("progress 100")});
    QCOMPARE(body->parts().calibCtrl->DEAvr->text(), QStringLiteral("1"));
}

void TestCalibration::queuedHops()
{
    readStandard();
    formWidget<QLineEdit>(*body, "HWidth")->setText(QStringLiteral("0"));
    formWidget<QLineEdit>(*body, "VWidth")->setText(QStringLiteral("0"));
    formWidget<ImgDispA>(*body, "dispA")->setSelectedArea(0, 0, 8, 4);
    body->parts().calibCtrl->ExecCalib->click();
    // The click returns before either hop has run.
    QVERIFY(body->parts().stacks.shiftMap().data == nullptr);
    // Two clicks before the pass runs give one pass over the region, with its statistics.
    body->parts().calibCtrl->ExecCalib->click();
    QTRY_COMPARE(body->parts().calibCtrl->DEMax->text(), QStringLiteral("2"));
    QCoreApplication::processEvents();
    QCOMPARE(body->parts().calibration.binCount(), 32);
    QCOMPARE(body->parts().calibCtrl->DEAvr->text(), QStringLiteral("1"));
    QCOMPARE(body->parts().calibCtrl->DESigma->text(), QStringLiteral("1"));
}

void TestCalibration::passReadsWhatItTookAtStart()
{
    readStandard();
    formWidget<QLineEdit>(*body, "HWidth")->setText(QStringLiteral("0"));
    formWidget<QLineEdit>(*body, "VWidth")->setText(QStringLiteral("0"));
    formWidget<ImgDispA>(*body, "dispA")->setSelectedArea(0, 0, 8, 4);
    body->parts().runEngine.setBlockGate(0);
    body->parts().calibCtrl->ExecCalib->click();
    QTRY_VERIFY(body->parts().runEngine.isActive());
    // The form's region and bin sizes and the window's standard change while the pass is held:
    // its bins, the deviation read back and the shifts keep what it took when it started.
    formWidget<QLineEdit>(*body, "HWidth")->setText(QStringLiteral("1"));
    formWidget<QLineEdit>(*body, "VWidth")->setText(QStringLiteral("1"));
    formWidget<ImgDispA>(*body, "dispA")->setSelectedArea(0, 0, 3, 3);
    body->parts().calibration.standard().edge = rightEdge;
    body->parts().runEngine.setBlockGate(-1);
    QTRY_COMPARE(body->parts().calibration.binCount(), 32);
    CalibCtrl *p = body->parts().calibCtrl;
    QCOMPARE(QStringList({p->DEMin->text(), p->DEMax->text(), p->DEAvr->text(), p->DESigma->text()}),
             QStringList({"0", "2", "1", "1"}));
    QCOMPARE(mapPixel(body->parts().stacks.shiftMap(), stackW - 1), 2.0);
}

void TestCalibration::stoppedPassSetsNothing()
{
    readStandard();
    calibrate(0, 0, 8, 4, 0, 0);
    CalibCtrl *p = body->parts().calibCtrl;
    const auto fields = [p] {
        return QStringList({p->DEMin->text(), p->DEMax->text(), p->DEAvr->text(), p->DESigma->text()});
    };
    const QStringList before = fields();
    QCOMPARE(before, QStringList({"0", "2", "1", "1"}));

    DebugCapture capture;
    body->parts().runEngine.setBlockGate(0);
    formWidget<ImgDispA>(*body, "dispA")->setSelectedArea(0, 0, 4, 4);
    p->ExecCalib->click();
    QTRY_VERIFY(body->parts().runEngine.isActive());
    // A data change stops the pass: no statistics, no count, no end; the queued hop that a
    // second request would bring finds nothing pending and starts nothing.
    body->parts().runEngine.stop();
    body->parts().runEngine.setBlockGate(-1);
    body->calibNextPoint();
    QCoreApplication::processEvents();
    QVERIFY(!body->parts().runEngine.isActive());
    QCOMPARE(body->parts().calibration.binCount(), 0);
    QCOMPARE(fields(), before);
    QCOMPARE(capture.startingWith(QStringLiteral("\"Start Calibration")).size(), 1);
    QVERIFY(capture.startingWith(QStringLiteral("\"End Calibration")).isEmpty());
}

void TestCalibration::noImageNoPass()
{
    Body empty(nullptr);
    QSignalSpy answers(&empty, &Body::finishBatchExec);
    empty.execCmdSlot(cmdLine(QStringLiteral("calib_exec")), false);
    QCOMPARE(answers.count(), 1);
    QCoreApplication::processEvents();
    QVERIFY(empty.parts().stacks.shiftMap().data == nullptr);
    QCOMPARE(empty.parts().calibration.binCount(), 0);
}

void TestCalibration::batchCommands()
{
    QSignalSpy answers(body.data(), &Body::finishBatchExec);
    int expected = 0;
    auto run = [&](const QString &line) {
        body->execCmdSlot(cmdLine(line), false);
        ++expected;
        return answers.count() == expected;
    };
    CalibCtrl *p = body->parts().calibCtrl;
    QVERIFY(run(QStringLiteral("calib_show_window")));
    QVERIFY(p->isVisible());
    QVERIFY(run(QStringLiteral("calib_load_std \"%1\"").arg(stdFile)));
    QCOMPARE(p->EdgeEeV->text(), QStringLiteral("9000"));
    QCOMPARE(body->parts().calibration.standard().edge, leftEdge);
    QVERIFY(run(QStringLiteral("set_band_w 0")));
    QVERIFY(run(QStringLiteral("set_band_h 0")));
    QVERIFY(run(QStringLiteral("select_region 0 0 8 4")));

    // Answered before the pass runs: the map is set up, its values still 0.
    QVERIFY(run(QStringLiteral("calib_exec")));
    QVERIFY(body->parts().stacks.shiftMap().data != nullptr);
    QCOMPARE(mapPixel(body->parts().stacks.shiftMap(), stackW - 1), 0.0);
    QCOMPARE(p->DEMax->text(), QStringLiteral("0"));
    // The next line comes through the event queue behind the queued pass, as the interpreter
    // sends it, and is carried out once the pass has ended: it saves the finished map.
    const QString file = dir.filePath(QStringLiteral("batch"));
    QMetaObject::invokeMethod(
        body.data(), [&] { body->execCmdSlot(cmdLine(QStringLiteral("calib_save_map \"%1\"").arg(file)), false); },
        Qt::QueuedConnection);
    ++expected;
    QTRY_COMPARE(answers.count(), expected);
    QCOMPARE(mapPixel(body->parts().stacks.shiftMap(), stackW - 1), 2.0);
    QCOMPARE(p->DEMax->text(), QStringLiteral("2"));
    QVERIFY(QFile::exists(file + QStringLiteral(".emp")));
    QVERIFY(run(QStringLiteral("calib_clear_map")));
    QVERIFY(body->parts().stacks.shiftMap().data == nullptr);
    QVERIFY(run(QStringLiteral("calib_load_map \"%1.emp\"").arg(file)));
    QVERIFY(body->parts().stacks.shiftMap().data != nullptr);
    QVERIFY(std::abs(mapPixel(body->parts().stacks.shiftMap(), stackW - 1) - 2.0) < 1e-4);
    QVERIFY(std::abs(mapPixel(body->parts().stacks.shiftMap(), 0)) < 1e-9);

    QVERIFY(run(QStringLiteral("calib_set_edge_eV 8990.25 # as written")));
    QCOMPARE(p->EdgeEeV->text(), QStringLiteral("8990.25"));
}

void TestCalibration::normalizeEShift_data()
{
    QTest::addColumn<QVector<double>>("values"); // 3 x 3 pixels, row by row
    QTest::addColumn<QVector<double>>("expected");
    // The mean of the values within 40 eV is 0.5; the glitch gets its neighbours' mean.
    QTest::newRow("one glitch") << QVector<double> {0, 1, 0, 1, 100, 1, 0, 1, 0}
                                << QVector<double> {0, 1, 0, 1, 0.5, 1, 0, 1, 0};
    QTest::newRow("all beyond 40 eV") << QVector<double> {50, 60, 70, 80, 90, 100, 110, 120, 130}
                                      << QVector<double>(9, 0.0);
    QTest::newRow("nothing to do") << QVector<double> {-3, 2, 1, 0, 4, 5, -6, 7, 8}
                                   << QVector<double> {-3, 2, 1, 0, 4, 5, -6, 7, 8};
}

void TestCalibration::normalizeEShift()
{
    QFETCH(QVector<double>, values);
    QFETCH(QVector<double>, expected);
    AnalyzeCond ac;
    ac.init(3, 3, 0, 0, QRectF(0, 0, 3, 3), -1, -1);
    Analyzed2DRes &map = body->parts().stacks.shiftMap();
    map.resetToRegion(ac);
    for (int i = 0; i < 9; ++i)
        map.setData(i % 3, i / 3, 0, 0, values.at(i));
    formWidget<QPushButton>(*body, "NormalizeEShift")->click();
    QCOMPARE(mapPixels(map), expected);
    QVERIFY(map.imgValid);
}

void TestCalibration::normalizeEmptyMap()
{
    formWidget<QPushButton>(*body, "NormalizeEShift")->click();
    QVERIFY(body->parts().stacks.shiftMap().data == nullptr);
    QVERIFY(body->parts().stacks.shiftMap().proc == nullptr);
    QVERIFY(!body->parts().stacks.shiftMap().imgValid);
}

void TestCalibration::energyCorrectionFollowsMap()
{
    readStandard();
    calibrate(0, 0, 8, 4, 0, 0);
    formWidget<QLineEdit>(*body, "HWidth")->setText(QStringLiteral("0"));
    formWidget<QLineEdit>(*body, "VWidth")->setText(QStringLiteral("0"));

    body->showXafsSpectrum(6, 2);
    QCOMPARE(body->parts().spectrumView->target.eCorr, 2.0);
    QCOMPARE(formWidget<QLabel>(*body, "EShiftOnTbl")->text(), QStringLiteral(" 2.00"));
    // The right half's edge read on the standard's scale is the standard's edge.
    QCOMPARE(body->parts().spectrumView->target.edge - body->parts().spectrumView->target.eCorr, leftEdge);
    body->showXafsSpectrum(1, 2);
    QCOMPARE(body->parts().spectrumView->target.eCorr, 0.0);

    body->parts().calibCtrl->ClearMap->click();
    QCOMPARE(body->parts().stacks.shiftMap().cond.W, 0);
    QVERIFY(body->parts().stacks.shiftMap().data == nullptr);
    QCOMPARE(body->parts().stacks.shiftMap().dataMin, 1e300);
    QCOMPARE(body->parts().stacks.shiftMap().dataMax, -1e300);
    body->showXafsSpectrum(6, 2);
    QCOMPARE(body->parts().spectrumView->target.eCorr, 0.0);
    QCOMPARE(formWidget<QLabel>(*body, "EShiftOnTbl")->text(), QStringLiteral(" 0.00"));
}

void TestCalibration::grabs_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::newRow("English") << false;
    QTest::newRow("Japanese") << true;
}

// The panel after a pass and the shift map on the main view; saved where SORBENTINE_GRAB_DIR
// names a folder.
void TestCalibration::grabs()
{
    QFETCH(bool, japanese);
    QTranslator translator;
    if (japanese) {
        QVERIFY(installTranslation(translator));
        body.reset(new Body(nullptr));
        formWidget<QCheckBox>(*body, "UseI0")->setChecked(false);
        LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I1));
        body->readI1Files(stack, true);
        QVERIFY(watch.waitFor(1));
    }
    CalibCtrl *p = body->parts().calibCtrl;
    QCOMPARE(p->ExecCalib->text(), japanese ? QStringLiteral("校正実行") : QStringLiteral("Exec Calib."));
    QCOMPARE(p->SelectStd->Select->text(), japanese ? QStringLiteral("標準を選択") : QStringLiteral("Select Std."));
    QCOMPARE(p->SelCrystal->itemText(0), QStringLiteral("Si(111)"));
    readStandard();
    calibrate(0, 0, 8, 4, 0, 0);
    p->show();
    body->resize(1200, 900);
    body->show();
    formWidget<QRadioButton>(*body, "ShowShiftMap")->setChecked(true);
    QVERIFY(formWidget<ImgDispA>(*body, "dispA")->overlay == &body->parts().stacks.shiftMap());
    const QImage panel = p->grab().toImage();
    const QImage view = body->grab().toImage();
    QVERIFY(!panel.isNull() && !view.isNull());
    const QString dir = qEnvironmentVariable("SORBENTINE_GRAB_DIR");
    if (!dir.isEmpty()) {
        const QString tag = japanese ? QStringLiteral("_ja") : QString();
        QVERIFY(panel.save(dir + QStringLiteral("/CalibCtrl%1.png").arg(tag)));
        QVERIFY(view.save(dir + QStringLiteral("/ShiftMap%1.png").arg(tag)));
    }
    body.reset();
    if (japanese)
        QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestCalibration)
#include "tst_calibration.moc"
