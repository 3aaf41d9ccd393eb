// The image-registration panel: edge image and threshold, reference and overlay with its
// score, the arrow buttons and the hill climb, and the main window storing and clearing the
// shifts of the I1 images.

#include "BodyTestKit.h"
#include "support/BodyForm.h"

#include "app/Globals.h"
#include "app/Startup.h"
#include "image/ProcImage.h"
#include "mainwindow/Body.h"
#include "panels/ImgProc.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace BodyTestKit;

namespace {

// A square pyramid of height 60 on a 0 background, apex at (11, 11), in a 24 x 24 image:
// 10 · max(0, 6 − max(|x − 11|, |y − 11|)). Far enough from the border that the border
// makes no edges.
int pyramid(int x, int y)
{
    return 10 * std::max(0, 6 - std::max(std::abs(x - 11), std::abs(y - 11)));
}

// The same content moved by (−2, −1): what lies at (x, y) in the pyramid lies at (x − 2, y − 1)
// here, so the shift (2, 1) brings it back.
int movedPyramid(int x, int y)
{
    return pyramid(x + 2, y + 1);
}

constexpr int side = 24;

QVector<double> valuesOf(const ProcImage &img)
{
    return img.data;
}

QRgb rgbAt(const QImage &img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFF;
}

} // namespace

class TestImgProc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void edges_data();
    void edges();
    void sliderMapsOntoRange();
    void setBinThV_data();
    void setBinThV();
    void waitsForEdgeDetect();

    void overlayWithItself();
    void overlayShifted();
    void overlayNeedsItsImages_data();
    void overlayNeedsItsImages();
    void arrows_data();
    void arrows();

    void climb_data();
    void climb();

    void autoShiftIntoShownImage();
    void shiftDuringLoadGoesToItsImage();
    void shiftFromI0PictureGoesToCurrentI1Image();
    void clearAllShiftsTouchesI1Only();

    void grab();

private:
    // A w x h image on disk, loaded; values row by row from the top.
    std::unique_ptr<TiffData> image(const QString &name, int w, int h, const QVector<int> &values);
    std::unique_ptr<TiffData> image(const QString &name, int w, int h, int (*value)(int, int));
    // The panel with the image's edges, binary image and (when asked) that binary image as
    // reference, drawn as a single image; the automatic shift off.
    void prepare(ImgProc &p, TiffData *img, bool asReference);
    void setBodyPanel(Body &b);

    QTemporaryDir dir;
    int files = 0;
    QString pyramidFile;
    QString movedFile;
    QString i0File;
};

void TestImgProc::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
    pyramidFile = energyFileName(dir.path(), QStringLiteral("a"), 9000);
    movedFile = energyFileName(dir.path(), QStringLiteral("a"), 9010);
    i0File = energyFileName(dir.path(), QStringLiteral("beam"), 9005);
    QVERIFY(writeImage(pyramidFile, side, side, pyramid));
    QVERIFY(writeImage(movedFile, side, side, movedPyramid));
    QVERIFY(writeImage(i0File, side, side, movedPyramid));
}

std::unique_ptr<TiffData> TestImgProc::image(const QString &name, int w, int h, const QVector<int> &values)
{
    const QString file = dir.filePath(QStringLiteral("%1-%2.tif").arg(name).arg(++files));
    if (!writeImage(file, w, h, [&](int x, int y) { return values.at(y * w + x); }))
        return nullptr;
    std::unique_ptr<TiffData> d(new TiffData);
    return d->load(file) ? std::move(d) : nullptr;
}

std::unique_ptr<TiffData> TestImgProc::image(const QString &name, int w, int h, int (*value)(int, int))
{
    QVector<int> v;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            v << value(x, y);
    }
    return image(name, w, h, v);
}

void TestImgProc::prepare(ImgProc &p, TiffData *img, bool asReference)
{
    p.Compare->setChecked(false); // first, so that unchecking AAutoShift draws nothing
    p.AAutoShift->setChecked(false);
    p.EdgeDetect->setChecked(true);
    p.newData(img);
    if (asReference)
        p.SetRef->click();
}

// --- edge image and threshold ---

void TestImgProc::edges_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QVector<int>>("values");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QVector<double>>("edge");
    QTest::addColumn<QString>("minText");
    QTest::addColumn<QString>("maxText");
    QTest::addColumn<QString>("threshold"); // at the start position 100: Min + 0.1 (Max − Min)
    QTest::addColumn<QVector<double>>("binary");

    // Outside counts as 0: 3c on the border, 2c in the corners, 0 inside.
    QTest::newRow("uniform 5") << 4 << 3 << QVector<int>(12, 5) << QPoint(0, 0)
                               << QVector<double> {10, 15, 15, 10, 15, 0, 0, 15, 10, 15, 15, 10} << "0"
                               << "15"
                               << "1.5" << QVector<double> {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1};
    // Nothing but zeros: the maximum stays at the search's start, the smallest positive double.
    QTest::newRow("all zero") << 3 << 2 << QVector<int>(6, 0) << QPoint(0, 0) << QVector<double>(6, 0.0) << "0"
                              << "2.22507e-308"
                              << "2.22507e-309" << QVector<double>(6, 0.0);
    QTest::newRow("bright centre") << 3 << 3 << QVector<int> {0, 0, 0, 0, 4, 0, 0, 0, 0} << QPoint(0, 0)
                                   << QVector<double> {4, 4, 4, 4, 0, 4, 4, 4, 4} << "0"
                                   << "4"
                                   << "0.4" << QVector<double> {1, 1, 1, 1, 0, 1, 1, 1, 1};
    // Column 0 reads outside the stored image once the image is shifted right by one.
    QTest::newRow("uniform 5 shifted right") << 4 << 3 << QVector<int>(12, 5) << QPoint(1, 0)
                                             << QVector<double> {10, 10, 15, 15, 15, 15, 0, 0, 10, 10, 15, 15} << "0"
                                             << "15"
                                             << "1.5" << QVector<double> {1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1};
    QTest::newRow("ramp row") << 4 << 1 << QVector<int> {0, 1, 2, 3} << QPoint(0, 0) << QVector<double> {1, 2, 2, 2}
                              << "1"
                              << "2"
                              << "1.1" << QVector<double> {0, 1, 1, 1};
    // Rows read one up: row 0 sees the stored row 0 below and nothing above.
    QTest::newRow("shifted down") << 3 << 2 << QVector<int> {1, 2, 3, 4, 5, 6} << QPoint(0, 1)
                                  << QVector<double> {3, 6, 5, 9, 15, 11} << "3"
                                  << "15"
                                  << "4.2" << QVector<double> {0, 1, 1, 1, 1, 1};
    // Two equal pixels in a column: a range of zero width.
    QTest::newRow("flat pair") << 1 << 2 << QVector<int> {7, 7} << QPoint(0, 0) << QVector<double> {7, 7} << "7"
                               << "7"
                               << "7" << QVector<double> {0, 0};
}

void TestImgProc::edges()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QVector<int>, values);
    QFETCH(QPoint, offset);
    QFETCH(QVector<double>, edge);
    QFETCH(QString, minText);
    QFETCH(QString, maxText);
    QFETCH(QString, threshold);
    QFETCH(QVector<double>, binary);

    auto img = image(QStringLiteral("edge"), w, h, values);
    QVERIFY(img);
    img->xOffset = offset.x();
    img->yOffset = offset.y();
    ImgProc p;
    prepare(p, img.get(), false);
    QCOMPARE(p.W, w);
    QCOMPARE(p.H, h);
    QVERIFY(p.edge && p.binary);
    QCOMPARE(valuesOf(*p.edge), edge);
    QCOMPARE(p.MinEdgeV->text(), minText);
    QCOMPARE(p.MaxEdgeV->text(), maxText);
    QCOMPARE(p.BinThVSlider->value(), 100);
    QCOMPARE(p.BinThV->text(), threshold);
    QCOMPARE(valuesOf(*p.binary), binary);
    // The single-image picture is the binary image through the panel's hot colour scale.
    QVERIFY(p.picture);
    QCOMPARE(p.picture->size(), QSize(w, h));
    QCOMPARE(p.DispA->image, p.picture);
    QCOMPARE(p.CBar->valueMin, p.binary->min);
    QCOMPARE(p.CBar->valueMax, p.binary->max);
}

void TestImgProc::sliderMapsOntoRange()
{
    auto img = image(QStringLiteral("u"), 4, 3, QVector<int>(12, 5));
    QVERIFY(img);
    ImgProc p;
    prepare(p, img.get(), false);
    // t / 1000 · (15 − 0) + 0
    const struct
    {
        int t;
        const char *text;
        int ones;
    } cases[] = {{0, "0", 10}, {500, "7.5", 10}, {700, "10.5", 6}, {999, "14.985", 6}};
    for (const auto &c : cases) {
        p.BinThVSlider->setValue(c.t);
        emit p.BinThVSlider->sliderMoved(c.t);
        QCOMPARE(p.BinThV->text(), QString::fromLatin1(c.text));
        QCOMPARE(int(std::count(p.binary->data.cbegin(), p.binary->data.cend(), 1.0)), c.ones);
    }
}

void TestImgProc::setBinThV_data()
{
    QTest::addColumn<QString>("image"); // "uniform" (edges 0, 10, 15), "pair" (7, 7), "zero"
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("slider");
    QTest::addColumn<int>("ones");

    // int(10 / 15 · 1000) = 666; a pixel equal to the threshold stays 0: only the six 15s.
    QTest::newRow("equal to an edge value") << "uniform"
                                            << "10" << 666 << 6;
    QTest::newRow("above Max") << "uniform"
                               << "20" << 999 << 0;
    QTest::newRow("below Min") << "uniform"
                               << "-3" << 0 << 12;
    QTest::newRow("not a number") << "uniform"
                                  << "abc" << 0 << 10;
    // Min = Max: 0 / 0, +1 / 0 and −1 / 0 end at the ends of the slider, never in an overflow.
    QTest::newRow("zero range at the value") << "pair"
                                             << "7" << 0 << 0;
    QTest::newRow("zero range above") << "pair"
                                      << "8" << 999 << 0;
    QTest::newRow("zero range below") << "pair"
                                      << "6" << 0 << 2;
    // Max = 2.22507e-308: 1 / 2.22507e-308 · 1000 overflows to infinity.
    QTest::newRow("tiny range") << "zero"
                                << "1" << 999 << 0;
    QTest::newRow("tiny range huge value") << "zero"
                                           << "1e300" << 999 << 0;
    QTest::newRow("tiny range negative") << "zero"
                                         << "-1e300" << 0 << 6;
}

void TestImgProc::setBinThV()
{
    QFETCH(QString, image);
    QFETCH(QString, text);
    QFETCH(int, slider);
    QFETCH(int, ones);

    std::unique_ptr<TiffData> img;
    if (image == QLatin1String("uniform"))
        img = this->image(image, 4, 3, QVector<int>(12, 5));
    else if (image == QLatin1String("pair"))
        img = this->image(image, 1, 2, QVector<int> {7, 7});
    else
        img = this->image(image, 3, 2, QVector<int>(6, 0));
    QVERIFY(img);
    ImgProc p;
    prepare(p, img.get(), false);
    p.BinThV->setText(text);
    emit p.BinThV->editingFinished();
    QCOMPARE(p.BinThVSlider->value(), slider);
    QCOMPARE(p.BinThV->text(), text); // the edit keeps what was typed
    QCOMPARE(int(std::count(p.binary->data.cbegin(), p.binary->data.cend(), 1.0)), ones);
}

void TestImgProc::waitsForEdgeDetect()
{
    auto img = image(QStringLiteral("u"), 4, 3, QVector<int>(12, 5));
    QVERIFY(img);
    ImgProc p;
    QSignalSpy ask(&p, &ImgProc::askGiveData);
    p.newData(img.get());
    QVERIFY(!p.source);
    QVERIFY(!p.edge);
    QCOMPARE(p.W, 0);
    // Each of the three boxes asks the main window for its image.
    p.EdgeDetect->setChecked(true);
    p.BinaryImage->setChecked(false);
    p.Compare->setChecked(false);
    QCOMPARE(ask.count(), 3);
    p.newData(img.get());
    QCOMPARE(p.source, img.get());
    QVERIFY(p.edge);
    // Without Binary the picture shows the edge image: the colour bar takes its range.
    QCOMPARE(p.CBar->valueMax, 15.0);
    // None forgets the size; the images stay, but nothing is recomputed without a source.
    p.newData(nullptr);
    QVERIFY(!p.source);
    QCOMPARE(p.W, 0);
    QCOMPARE(p.H, 0);
    ProcImage *before = p.binary;
    emit p.BinThVSlider->sliderMoved(300);
    QCOMPARE(p.binary, before);
}

// --- overlay ---

void TestImgProc::overlayWithItself()
{
    auto img = image(QStringLiteral("p"), side, side, pyramid);
    QVERIFY(img);
    ImgProc p;
    prepare(p, img.get(), true);
    p.Compare->setChecked(true);
    emit p.ShiftX->editingFinished();
    QCOMPARE(p.score, 1.0);
    QCOMPARE(p.NormScolarP->text(), QStringLiteral("1"));
    QVERIFY(p.picture);
    QCOMPARE(p.picture->size(), QSize(side, side));
    int yellow = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const QRgb c = rgbAt(*p.picture, x, y);
            QVERIFY2(c == 0xFFFF00 || c == 0x000000, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            QCOMPARE(c == 0xFFFF00, p.binary->at(x, y) == 1.0);
            yellow += c == 0xFFFF00;
        }
    }
    QVERIFY(yellow > 0);
}

void TestImgProc::overlayShifted()
{
    auto ref = image(QStringLiteral("p"), side, side, pyramid);
    auto moved = image(QStringLiteral("m"), side, side, movedPyramid);
    QVERIFY(ref && moved);
    ImgProc p;
    prepare(p, ref.get(), true);
    p.newData(moved.get());
    p.Compare->setChecked(true);
    p.ShiftX->setText(QStringLiteral("3"));
    p.ShiftY->setText(QStringLiteral("-2"));
    emit p.ShiftY->editingFinished();

    // Reference pixel (x, y) meets binary pixel (x − 3, y + 2): none for the leftmost three
    // columns and the bottom two rows.
    double gh = 0, gg = 0, hh = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const QRgb c = rgbAt(*p.picture, x, y);
            if (x < 3 || y >= side - 2) {
                QCOMPARE(c, QRgb(0x0000FF));
                continue;
            }
            const double g = p.reference->at(x, y);
            const double h = p.binary->at(x - 3, y + 2);
            QCOMPARE(c, qRgb(int(255 * g), int(255 * h), 0) & 0xFFFFFF);
            gh += g * h;
            gg += g * g;
            hh += h * h;
        }
    }
    const double expected = gh / std::sqrt(gg * hh);
    QVERIFY(nearlyEqual(p.score, expected));
    QVERIFY(p.score < 1);
    QCOMPARE(p.NormScolarP->text(), QString::number(expected, 'g', 6).left(6));
}

void TestImgProc::overlayNeedsItsImages_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("message");
    QTest::newRow("no binary image") << "binary"
                                     << "no bin image";
    QTest::newRow("no reference") << "reference"
                                  << "no ref bin image";
    QTest::newRow("sizes differ") << "size"
                                  << "size mis-match";
}

void TestImgProc::overlayNeedsItsImages()
{
    QFETCH(QString, missing);
    QFETCH(QString, message);
    auto img = image(QStringLiteral("p"), side, side, pyramid);
    auto other = image(QStringLiteral("o"), 5, 4, QVector<int>(20, 3));
    QVERIFY(img && other);
    ImgProc p;
    p.Compare->setChecked(false);
    p.AAutoShift->setChecked(false);
    if (missing != QLatin1String("binary")) {
        prepare(p, img.get(), missing == QLatin1String("size"));
        if (missing == QLatin1String("size"))
            p.newData(other.get());
    }
    p.Compare->setChecked(true);
    const QImage *before = p.picture;
    const double score = p.score;
    QSignalSpy shifts(&p, &ImgProc::imgShift);
    QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
    emit p.ShiftX->editingFinished();
    // The climb checks the same and stops; the drawing after it again.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
    p.ShiftAuto->click();
    QCOMPARE(p.picture, before);
    QCOMPARE(p.score, score);
    QCOMPARE(shifts.count(), 0);
}

void TestImgProc::arrows_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QPoint>("shift");
    QTest::newRow("up") << "ShiftU" << QPoint(4, -3);
    QTest::newRow("down") << "ShiftD" << QPoint(4, -1);
    QTest::newRow("left") << "ShiftL" << QPoint(3, -2);
    QTest::newRow("right") << "ShiftR" << QPoint(5, -2);
}

void TestImgProc::arrows()
{
    QFETCH(QString, button);
    QFETCH(QPoint, shift);
    auto img = image(QStringLiteral("p"), side, side, pyramid);
    QVERIFY(img);
    ImgProc p;
    prepare(p, img.get(), true);
    p.Compare->setChecked(true);
    p.ShiftX->setText(QStringLiteral("4"));
    p.ShiftY->setText(QStringLiteral("-2"));
    auto *b = p.findChild<QToolButton *>(button);
    QVERIFY(b);
    b->click();
    QCOMPARE(p.ShiftX->text(), QString::number(shift.x()));
    QCOMPARE(p.ShiftY->text(), QString::number(shift.y()));
    // Redrawn at the new shift.
    QCOMPARE(p.score, matchScore(*p.reference, *p.binary, shift.x(), shift.y()));
}

// --- the hill climb ---

void TestImgProc::climb_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QVector<QPoint>>("binaryOnes");
    QTest::addColumn<QVector<QPoint>>("referenceOnes");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QPoint>("end");

    // A 3 x 3 square and the same square two right and one down in the reference: the score
    // at (sx, sy) is (3 − |sx − 2|)(3 − |sy − 1|) / 9, from (0, 0) through (1, 1) to (2, 1).
    QVector<QPoint> square, squareMoved;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            square << QPoint(3 + x, 3 + y);
            squareMoved << QPoint(5 + x, 4 + y);
        }
    }
    QTest::newRow("climbs to (2, 1)") << QSize(12, 12) << square << squareMoved << QPoint(0, 0) << 0.0 << QPoint(2, 1);
    // Binary (2, 2) against reference (3, 2) and (2, 3): (1, 0) and (0, 1) both score 1/√2;
    // (1, 0) comes first in the order, and (0, 1) does not beat it.
    QTest::newRow("tie to the earlier neighbour")
        << QSize(5, 5) << QVector<QPoint> {{2, 2}} << QVector<QPoint> {{3, 2}, {2, 3}} << QPoint(0, 0) << 0.0
        << QPoint(1, 0);
    // The stored score of 1 is never beaten: the start values come back.
    QTest::newRow("no improving neighbour")
        << QSize(12, 12) << square << square << QPoint(4, -2) << 1.0 << QPoint(4, -2);
    // Equal to the stored score is no improvement.
    QTest::newRow("equal score does not move")
        << QSize(5, 5) << QVector<QPoint> {{2, 2}} << QVector<QPoint> {{3, 2}, {2, 3}} << QPoint(0, 0)
        << 1.0 / std::sqrt(2.0) << QPoint(0, 0);
}

void TestImgProc::climb()
{
    QFETCH(QSize, size);
    QFETCH(QVector<QPoint>, binaryOnes);
    QFETCH(QVector<QPoint>, referenceOnes);
    QFETCH(QPoint, start);
    QFETCH(double, stored);
    QFETCH(QPoint, end);

    ImgProc p;
    p.AAutoShift->setChecked(false);
    p.W = size.width();
    p.H = size.height();
    p.binary = new ProcImage(p.W, p.H);
    p.reference = new ProcImage(p.W, p.H);
    for (const QPoint &q : binaryOnes)
        p.binary->at(q.x(), q.y()) = 1;
    for (const QPoint &q : referenceOnes)
        p.reference->at(q.x(), q.y()) = 1;
    p.binary->findMinMax();
    p.reference->findMinMax();
    p.score = stored;
    p.ShiftX->setText(QString::number(start.x()));
    p.ShiftY->setText(QString::number(start.y()));
    QSignalSpy shifts(&p, &ImgProc::imgShift);
    p.ShiftAuto->click();
    QCOMPARE(p.ShiftX->text(), QString::number(end.x()));
    QCOMPARE(p.ShiftY->text(), QString::number(end.y()));
    // A. Set Shift hands the result on; the overlay is drawn at it afterwards.
    QCOMPARE(shifts.count(), 1);
    QCOMPARE(shifts.at(0).at(0).toInt(), end.x());
    QCOMPARE(shifts.at(0).at(1).toInt(), end.y());
    QCOMPARE(p.score, matchScore(*p.reference, *p.binary, end.x(), end.y()));

    p.ASetShift->setChecked(false);
    p.ShiftAuto->click();
    QCOMPARE(shifts.count(), 1);
}

// --- the main window's side ---

void TestImgProc::setBodyPanel(Body &b)
{
    ImgProc &p = b.parts().imgProc;
    p.Compare->setChecked(false);
    p.AAutoShift->setChecked(false);
    p.EdgeDetect->setChecked(true);
}

void TestImgProc::autoShiftIntoShownImage()
{
    Body b;
    LoadWatch watch(b.parts().stacks.loader(ImageStacks::Stack::I1));
    b.readI1Files({pyramidFile, movedFile}, true);
    QVERIFY(watch.waitFor(1));
    QCOMPARE(b.parts().stacks.images(ImageStacks::Stack::I1).size(), 2);
    TiffData *a = b.parts().stacks.images(ImageStacks::Stack::I1).at(0);
    TiffData *m = b.parts().stacks.images(ImageStacks::Stack::I1).at(1);
    ImgProc &p = b.parts().imgProc;

    setBodyPanel(b);
    formWidget<SelectDataFiles>(b, "SelectI1Files")->select(0);
    QCOMPARE(p.source, a);
    p.SetRef->click();
    p.Compare->setChecked(true); // the main window hands the current image again
    QCOMPARE(p.score, 1.0);
    formWidget<SelectDataFiles>(b, "SelectI1Files")->select(1);
    QCOMPARE(p.source, m);
    QVERIFY(p.score < 1);
    p.ShiftAuto->click();
    QCOMPARE(p.ShiftX->text(), QStringLiteral("2"));
    QCOMPARE(p.ShiftY->text(), QStringLiteral("1"));
    QCOMPARE(p.score, 1.0);
    QCOMPARE(QPoint(m->xOffset, m->yOffset), QPoint(2, 1));
    QCOMPARE(QPoint(a->xOffset, a->yOffset), QPoint(0, 0));

    // The moved image now reads like the pyramid: apex 60, and 60 + 8 · 50 over the 3 x 3 bin;
    // unshifted it would read pyramid(13, 12) = 40.
    const Spectrum one = b.rawBinSpectrumAt(11, 11, 0, 0);
    QCOMPARE(one.points.size(), 2);
    QCOMPARE(one.points.at(0).y(), 60.0);
    QCOMPARE(one.points.at(1).y(), 60.0);
    const Spectrum bin = b.rawBinSpectrumAt(11, 11, 1, 1);
    QCOMPARE(bin.points.at(0).y(), 460.0);
    QCOMPARE(bin.points.at(1).y(), 460.0);
    // Column 0 of the shifted image lies outside its stored pixels.
    QCOMPARE(b.rawBinSpectrumAt(0, 5, 0, 0).points.at(1).y(), 0.0);

    // Misplaced by hand, then registered again: its edges are read with the wrong shift, and
    // the climb's answer comes on top of it, back to (2, 1).
    m->xOffset = 6;
    m->yOffset = 3;
    formWidget<SelectDataFiles>(b, "SelectI1Files")->select(0);
    formWidget<SelectDataFiles>(b, "SelectI1Files")->select(1);
    QCOMPARE(p.readOffset, QPoint(6, 3));
    p.ShiftAuto->click();
    QCOMPARE(p.ShiftX->text(), QStringLiteral("-4"));
    QCOMPARE(p.ShiftY->text(), QStringLiteral("-2"));
    QCOMPARE(p.score, 1.0);
    QCOMPARE(QPoint(m->xOffset, m->yOffset), QPoint(2, 1));
    // Storing again changes nothing until the image is read anew.
    p.SetShift->click();
    QCOMPARE(QPoint(m->xOffset, m->yOffset), QPoint(2, 1));
}

void TestImgProc::shiftDuringLoadGoesToItsImage()
{
    Body b;
    formWidget<SelectDataFiles>(b, "SelectI1Files")->ShowLatest->setChecked(true);
    LoadWatch watch(b.parts().stacks.loader(ImageStacks::Stack::I1));
    b.readI1Files({pyramidFile}, true);
    QVERIFY(watch.waitFor(1));
    TiffData *a = b.parts().stacks.images(ImageStacks::Stack::I1).at(0);
    ImgProc &p = b.parts().imgProc;
    setBodyPanel(b);
    QCOMPARE(p.source, a);
    p.SetRef->click();
    p.Compare->setChecked(true);
    p.AAutoShift->setChecked(true);
    QCOMPARE(QPoint(a->xOffset, a->yOffset), QPoint(0, 0));
    // The climb has to beat the stored score; a perfect match of the reference with itself
    // would hold it at the start.
    p.score = 0;

    // The newly arrived image is processed while the panel's selection still names the first
    // one: the climb's result belongs to the new image. Connected after the main window, so
    // each record sees the shift already stored.
    struct Stored
    {
        int selected;
        QPoint sent, first, latest;
    };
    QVector<Stored> stored;
    connect(&p, &ImgProc::imgShift, this, [&](int sx, int sy) {
        const TiffData *m = b.parts().stacks.images(ImageStacks::Stack::I1).value(1);
        stored.append({formWidget<SelectDataFiles>(b, "SelectI1Files")->Selected->currentIndex(), QPoint(sx, sy),
                       QPoint(a->xOffset, a->yOffset), m ? QPoint(m->xOffset, m->yOffset) : QPoint(-99, -99)});
    });
    b.readI1Files({movedFile}, false);
    QVERIFY(watch.waitFor(2));
    QCOMPARE(b.parts().stacks.images(ImageStacks::Stack::I1).size(), 2);
    TiffData *m = b.parts().stacks.images(ImageStacks::Stack::I1).at(1);
    QCOMPARE(formWidget<SelectDataFiles>(b, "SelectI1Files")->Selected->currentIndex(), 1);
    QVERIFY(!stored.isEmpty());
    QCOMPARE(stored.first().selected, 0);
    QCOMPARE(stored.first().sent, QPoint(2, 1));
    for (const Stored &s : qAsConst(stored)) {
        QCOMPARE(s.first, QPoint(0, 0));
        QCOMPARE(s.latest, s.sent);
    }
    QCOMPARE(QPoint(a->xOffset, a->yOffset), QPoint(0, 0));
    QCOMPARE(QPoint(m->xOffset, m->yOffset), stored.last().sent);
}

void TestImgProc::shiftFromI0PictureGoesToCurrentI1Image()
{
    Body b;
    LoadWatch i1(b.parts().stacks.loader(ImageStacks::Stack::I1));
    LoadWatch i0(b.parts().stacks.loader(ImageStacks::Stack::I0));
    b.readI1Files({pyramidFile, movedFile}, true);
    b.readI0Files({i0File}, true);
    QVERIFY(i1.waitFor(1));
    QVERIFY(i0.waitFor(1));
    QCOMPARE(b.parts().stacks.images(ImageStacks::Stack::I0).size(), 1);
    ImgProc &p = b.parts().imgProc;
    setBodyPanel(b);
    QCOMPARE(p.source, b.parts().stacks.images(ImageStacks::Stack::I1).at(1));
    const auto offsets = [&b] {
        QVector<QPoint> o;
        for (const TiffData *d :
             b.parts().stacks.images(ImageStacks::Stack::I1) + b.parts().stacks.images(ImageStacks::Stack::I0))
            o.append(QPoint(d->xOffset, d->yOffset));
        return o;
    };

    // The picture comes from the I0 stack: the shift goes to the I1 image the I1 panel names.
    formWidget<QRadioButton>(b, "ShowI0")->setChecked(true);
    QCOMPARE(p.source, b.parts().stacks.images(ImageStacks::Stack::I0).at(0));
    QCOMPARE(formWidget<SelectDataFiles>(b, "SelectI1Files")->Selected->currentIndex(), 1);
    p.ShiftX->setText(QStringLiteral("3"));
    p.ShiftY->setText(QStringLiteral("4"));
    p.SetShift->click();
    QCOMPARE(offsets(), QVector<QPoint>({{0, 0}, {3, 4}, {0, 0}}));

    // The I0 stack goes: the panel keeps no pointer to its images, and the shift still goes to
    // the current I1 image, with no offset of a picture that is gone added to it.
    b.clearI0Files();
    QVERIFY(!p.source);
    QCOMPARE(p.readOffset, QPoint(0, 0));
    p.ShiftX->setText(QStringLiteral("5"));
    p.ShiftY->setText(QStringLiteral("6"));
    p.SetShift->click();
    QCOMPARE(offsets(), QVector<QPoint>({{0, 0}, {5, 6}}));

    // Back on the I1 stack, the shift goes to the image the panel works on, on top of the
    // shift it was read with.
    formWidget<QRadioButton>(b, "ShowData")->setChecked(true);
    QCOMPARE(p.source, b.parts().stacks.images(ImageStacks::Stack::I1).at(1));
    QCOMPARE(p.readOffset, QPoint(5, 6));
    p.ShiftX->setText(QStringLiteral("-2"));
    p.ShiftY->setText(QStringLiteral("-2"));
    p.SetShift->click();
    QCOMPARE(offsets(), QVector<QPoint>({{0, 0}, {3, 4}}));

    // So does clearing the I1 stack, with edge detection off as well.
    p.EdgeDetect->setChecked(false);
    b.clearI1Files();
    QVERIFY(!p.source);
}

void TestImgProc::clearAllShiftsTouchesI1Only()
{
    Body b;
    LoadWatch i1(b.parts().stacks.loader(ImageStacks::Stack::I1));
    LoadWatch i0(b.parts().stacks.loader(ImageStacks::Stack::I0));
    b.readI1Files({pyramidFile, movedFile}, true);
    b.readI0Files({i0File}, true);
    QVERIFY(i1.waitFor(1));
    QVERIFY(i0.waitFor(1));
    for (TiffData *d :
         b.parts().stacks.images(ImageStacks::Stack::I1) + b.parts().stacks.images(ImageStacks::Stack::I0)) {
        d->xOffset = 5;
        d->yOffset = -7;
    }
    b.parts().imgProc.ClearAllShifts->click();
    for (const TiffData *d : qAsConst(b.parts().stacks.images(ImageStacks::Stack::I1)))
        QCOMPARE(QPoint(d->xOffset, d->yOffset), QPoint(0, 0));
    QCOMPARE(QPoint(b.parts().stacks.images(ImageStacks::Stack::I0).at(0)->xOffset,
                    b.parts().stacks.images(ImageStacks::Stack::I0).at(0)->yOffset),
             QPoint(5, -7));
}

// --- the panel as it looks ---

namespace {
// A sample-like image: a faint sloping background, a few round grains and a fine texture,
// moved by (dx, dy) (content at (x, y) appears at (x − dx, y − dy)). The background stays low
// enough that the image's own border makes no edge above the threshold.
int grains(int x, int y, int dx, int dy)
{
    const double u = x + dx, v = y + dy;
    double s = 20 + 0.1 * u + 0.05 * v;
    const struct
    {
        double cx, cy, r, a;
    } g[] = {{60, 70, 22, 2500}, {150, 60, 15, 1800}, {110, 140, 30, 3000}, {190, 170, 12, 1500}, {45, 180, 18, 2200}};
    for (const auto &k : g) {
        const double d2 = (u - k.cx) * (u - k.cx) + (v - k.cy) * (v - k.cy);
        s += k.a * std::exp(-d2 / (2 * k.r * k.r / 4)) * (d2 < k.r * k.r ? 1 : 0.2);
    }
    s += 6 * std::sin(u * 0.7) * std::cos(v * 0.9);
    return int(s);
}
} // namespace

void TestImgProc::grab()
{
    QVector<int> ref, moved;
    for (int y = 0; y < 220; ++y) {
        for (int x = 0; x < 240; ++x) {
            ref << grains(x, y, 0, 0);
            moved << grains(x, y, 4, 3);
        }
    }
    auto a = image(QStringLiteral("ga"), 240, 220, ref);
    auto m = image(QStringLiteral("gm"), 240, 220, moved);
    QVERIFY(a && m);
    const QString dirName = qEnvironmentVariable("SORBENTINE_GRAB_DIR");

    const auto show = [&](ImgProc &p, const QString &file) {
        prepare(p, a.get(), true);
        p.newData(m.get());
        p.Compare->setChecked(true);
        emit p.ShiftX->editingFinished();
        p.ShiftAuto->click();
        p.resize(807, 781);
        p.show();
        const QImage shot = p.grab().toImage();
        QVERIFY(!shot.isNull());
        if (!dirName.isEmpty())
            QVERIFY(shot.save(dirName + QLatin1Char('/') + file));
    };

    {
        ImgProc p;
        QCOMPARE(p.windowTitle(), QStringLiteral("Image Processor"));
        show(p, QStringLiteral("ImgProc.png"));
        QCOMPARE(p.ShiftX->text(), QStringLiteral("4"));
        QCOMPARE(p.ShiftY->text(), QStringLiteral("3"));
    }
    QTranslator translator;
    QVERIFY(installTranslation(translator));
    {
        ImgProc p;
        QCOMPARE(p.windowTitle(), QStringLiteral("画像処理"));
        QCOMPARE(p.EdgeDetect->text(), QStringLiteral("エッジ検出"));
        QCOMPARE(p.ClearAllShifts->text(), QStringLiteral("全補正解除"));
        show(p, QStringLiteral("ImgProc_ja.png"));
    }
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestImgProc)
#include "tst_imgproc.moc"
