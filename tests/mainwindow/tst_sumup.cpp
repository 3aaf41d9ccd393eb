// The sum-up image of the main window: half-open ranges taken as listed (repeats count twice,
// ends past the stack are cut, empty and reversed ranges add nothing), blocks at the image's
// edge, the map's values and extremes, and the picture "sumUpImg.png", which the window's
// file dialogs list when they are shown and the Progress Log names once it is written.

#include "BodyTestKit.h"
#include "panels/BatchCtrl.h"
#include "support/BodyForm.h"

#include "app/Globals.h"
#include "mainwindow/Body.h"
#include "panels/Analyzer.h"
#include "panels/SumUpCtrl.h"
#include "panels/XafsFileSelect.h"
#include "support/MapPixels.h"
#include "support/TestSupport.h"
#include "widgets/Tavrinel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

using namespace BodyTestKit;

Q_DECLARE_METATYPE(QVector<SumUpRange>)

namespace {
constexpr int W = 5;
constexpr int H = 3;
constexpr int images = 10;

int pixel(int x, int y, int k)
{
    return 1 + x + 4 * y + 20 * k;
}

SumUpRange range(int first, int end)
{
    SumUpRange r;
    r.first = first;
    r.end = end;
    return r;
}

// The names a file dialog's list shows now, sorted.
QStringList listedNames(QFileDialog *d)
{
    QStringList names;
    auto *list = d->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!list || !list->model())
        return names;
    for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r)
        names << list->model()->index(r, 0, list->rootIndex()).data().toString();
    names.sort();
    return names;
}

// The window's file dialogs that show `folder`.
QVector<QFileDialog *> dialogsShowing(const QString &folder)
{
    QVector<QFileDialog *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *d = qobject_cast<QFileDialog *>(w);
        if (d && QDir(d->directory()).canonicalPath() == QDir(folder).canonicalPath())
            found << d;
    }
    return found;
}
} // namespace

class TestSumUp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ranges_data();
    void ranges();
    void secondSumReplaces();
    void noImageNoChange();
    void dialogsListWhatWasWritten();

private:
    QTemporaryDir dir;
    QStringList i1Files;
    QString previousDir;
    QScopedPointer<Body> body;
};

void TestSumUp::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
    for (int k = 0; k < images; ++k) {
        i1Files << energyFileName(dir.path(), QStringLiteral("s"), 9000 + 10 * k);
        QVERIFY(writeImage(i1Files.last(), W, H, [k](int x, int y) { return pixel(x, y, k); }));
    }
    previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
}

void TestSumUp::init()
{
    body.reset(new Body(nullptr));
    LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I1));
    body->readI1Files(i1Files, true);
    QVERIFY(watch.waitFor(1));
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).size(), images);
    QFile::remove(QStringLiteral("sumUpImg.png"));
}

void TestSumUp::cleanup()
{
    body.reset();
}

void TestSumUp::ranges_data()
{
    QTest::addColumn<QVector<SumUpRange>>("list");
    QTest::addColumn<QVector<int>>("taken"); // image indices added, with repeats
    QTest::newRow("3 to 5 is 3 and 4") << QVector<SumUpRange> {range(3, 5)} << QVector<int> {3, 4};
    QTest::newRow("overlap counts twice")
        << QVector<SumUpRange> {range(0, 2), range(1, 3)} << QVector<int> {0, 1, 1, 2};
    QTest::newRow("end past the stack") << QVector<SumUpRange> {range(5, 2000)} << QVector<int> {5, 6, 7, 8, 9};
    QTest::newRow("first below 0") << QVector<SumUpRange> {range(-3, 1)} << QVector<int> {0};
    QTest::newRow("end not after first") << QVector<SumUpRange> {range(4, 4), range(6, 2)} << QVector<int> {};
    QTest::newRow("beyond the stack") << QVector<SumUpRange> {range(10, 20)} << QVector<int> {};
    QTest::newRow("no ranges") << QVector<SumUpRange> {} << QVector<int> {};
}

void TestSumUp::ranges()
{
    QFETCH(QVector<SumUpRange>, list);
    QFETCH(QVector<int>, taken);

    // Blocks of 3 x 3 over the whole image: centres (1, 1) and (4, 1); the second covers
    // x 3 to 5, of which only column 3 lies inside the image.
    formWidget<QLineEdit>(*body, "HWidth")->setText(QStringLiteral("1"));
    formWidget<QLineEdit>(*body, "VWidth")->setText(QStringLiteral("1"));
    body->parts().analyzer->SumUpC->ranges = list;
    const QString logBefore = body->parts().batchCtrl->BatchLogs->toPlainText();
    body->doSumUp();
    QVERIFY(waitForPass(*body));
    // The picture it wrote ends the sum in the Progress Log.
    QCOMPARE(body->parts().batchCtrl->BatchLogs->toPlainText().mid(logBefore.size()),
             QStringLiteral("Saved sumUpImg.png\n"));

    auto blockSum = [&](int cx) {
        double s = 0;
        for (int k : taken)
            for (int y = 0; y < H; ++y)
                for (int x = qMax(cx - 1, 0); x <= qMin(cx + 1, W - 1); ++x)
                    s += pixel(x, y, k);
        return s;
    };
    const Analyzed2DRes &map = body->parts().analyzer->sumUpMap;
    QVERIFY(map.data);
    QCOMPARE(map.cond.W, W);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x)
            QCOMPARE(mapPixel(map, y * W + x), blockSum(x < 3 ? 1 : 4));
    }
    QCOMPARE(map.dataMin, qMin(blockSum(1), blockSum(4)));
    QCOMPARE(map.dataMax, qMax(blockSum(1), blockSum(4)));
    QVERIFY(map.imgValid);
    const QImage png(dir.filePath(QStringLiteral("sumUpImg.png")));
    QCOMPARE(png.size(), QSize(W, H));
}

void TestSumUp::secondSumReplaces()
{
    formWidget<QLineEdit>(*body, "HWidth")->setText(QStringLiteral("0"));
    formWidget<QLineEdit>(*body, "VWidth")->setText(QStringLiteral("0"));
    body->parts().analyzer->SumUpC->ranges = {range(0, 10)};
    body->doSumUp();
    QVERIFY(waitForPass(*body));
    body->parts().analyzer->SumUpC->ranges = {range(2, 3)};
    // A selection: only pixels (1, 1) and (2, 1) are blocks; the rest is reset to 0.
    formWidget<ImgDispA>(*body, "dispA")->setSelectedArea(1, 1, 3, 2);
    body->doSumUp();
    QVERIFY(waitForPass(*body));
    const Analyzed2DRes &map = body->parts().analyzer->sumUpMap;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            QCOMPARE(mapPixel(map, y * W + x), (y == 1 && (x == 1 || x == 2)) ? double(pixel(x, y, 2)) : 0.0);
    QCOMPARE(map.dataMin, double(pixel(1, 1, 2)));
    QCOMPARE(map.dataMax, double(pixel(2, 1, 2)));
}

void TestSumUp::noImageNoChange()
{
    body->clearI1Files();
    body->parts().analyzer->SumUpC->ranges = {range(0, 10)};
    body->doSumUp();
    QVERIFY(waitForPass(*body));
    QVERIFY(!body->parts().analyzer->sumUpMap.data);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("sumUpImg.png"))));
}

// The picture is written into the folder the hidden dialogs show. Each dialog, shown, lists it,
// and a change made while it was hidden again (the picture renamed) is in its list the next
// time it is shown; the folder, the history and the back button stay as they were.
void TestSumUp::dialogsListWhatWasWritten()
{
    // The window's own dialogs, made as their buttons would make them, and left hidden.
    const WindowParts &parts = body->parts();
    for (QFileDialog *d :
         {static_cast<QFileDialog *>(parts.darkDialog()), parts.saveImageDialog(), parts.saveDataDialog(),
          parts.saveEachDialog(), parts.spectrumView->saveDialog(), parts.bgFileSelect.dialog()})
        QVERIFY(d && !d->isVisible());
    const QVector<QFileDialog *> dialogs = dialogsShowing(dir.path());
    QVERIFY(dialogs.size() >= 5);
    QStringList stack;
    for (const QString &f : qAsConst(i1Files))
        stack << QFileInfo(f).fileName();
    stack.sort();
    struct Seen
    {
        QStringList history;
        bool back;
    };
    QVector<Seen> before;
    for (QFileDialog *d : dialogs) {
        d->setNameFilter(QStringLiteral("*"));
        auto *back = d->findChild<QToolButton *>(QStringLiteral("backButton"));
        QVERIFY(back);
        before.append({d->history(), back->isEnabled()});
    }
    const auto showAndList = [&](const QStringList &expected) {
        for (int i = 0; i < dialogs.size(); ++i) {
            QFileDialog *d = dialogs.at(i);
            d->show();
            QTRY_COMPARE(listedNames(d), expected);
            QCOMPARE(QDir(d->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
            QCOMPARE(d->history(), before.at(i).history);
            QCOMPARE(d->findChild<QToolButton *>(QStringLiteral("backButton"))->isEnabled(), before.at(i).back);
            d->hide();
        }
    };
    showAndList(stack);
    if (QTest::currentTestFailed())
        return;

    body->parts().analyzer->SumUpC->ranges = {range(0, 10)};
    body->doSumUp();
    QVERIFY(waitForPass(*body));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("sumUpImg.png"))));
    showAndList(QStringList(stack) << QStringLiteral("sumUpImg.png"));
    if (QTest::currentTestFailed())
        return;

    QVERIFY(QFile::rename(dir.filePath(QStringLiteral("sumUpImg.png")), dir.filePath(QStringLiteral("kept.png"))));
    QStringList renamed = QStringList(stack) << QStringLiteral("kept.png");
    renamed.sort();
    showAndList(renamed);
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("kept.png"))));
}

QTEST_MAIN(TestSumUp)
#include "tst_sumup.moc"
