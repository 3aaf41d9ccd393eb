/*
 * Turns an image into an edge image, cuts that at a threshold into a binary image, and lays the
 * result over a kept binary reference to find the whole-pixel shift between them. newData starts
 * the chain: edgeDetect, thresholdFromSlider, binarize, drawOnImage. A new threshold re-enters it
 * at binarize, a new shift at drawOnImage. Threshold and shift live in the text fields, which the
 * steps read back, so a field has to be written before the step that uses it. Comparing needs a
 * reference set earlier by setRefBin.
 */
#include "panels/ImgProc.h"
#include "app/Log.h"

#include "image/TiffData.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorMapping.h"
#include "widgets/ColorTables.h"

#include <QDebug>

#include <limits>

namespace {
constexpr int sliderSteps = 1000; // positions 0 .. 999 map onto [Min, Max)
constexpr int sliderTop = sliderSteps - 1;

QString number6(double v)
{
    return QString::number(v, 'g', 6);
}
} // namespace

ImgProc::ImgProc(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this);
    CBar->format = HotFormat;
    CBar->paintCBar();
    score = NormScolarP->text().toDouble();

    connect(CBar, &ColorBar::cBarUpdating, this, &ImgProc::drawOnImage);
    // sliderMoved comes from dragging, not from the setValue call in setBinThV, so a typed
    // threshold is not overwritten by the rounded slider position.
    connect(BinThVSlider, &QSlider::sliderMoved, this, &ImgProc::movedBinThVSlider);
    connect(BinThV, &QLineEdit::editingFinished, this, &ImgProc::setBinThV);
    connect(SetRef, &QPushButton::clicked, this, &ImgProc::setRefBin);
    // These three boxes ask for the image again instead of redrawing; their effect shows once
    // newData has run the whole chain.
    connect(EdgeDetect, &QCheckBox::toggled, this, &ImgProc::toggledEdgeDetect);
    connect(BinaryImage, &QCheckBox::toggled, this, &ImgProc::toggledEdgeDetect);
    connect(Compare, &QCheckBox::toggled, this, &ImgProc::toggledEdgeDetect);
    connect(ShiftX, &QLineEdit::editingFinished, this, &ImgProc::drawOnImage);
    connect(ShiftY, &QLineEdit::editingFinished, this, &ImgProc::drawOnImage);
    for (QToolButton *b : {ShiftU, ShiftD, ShiftL, ShiftR})
        connect(b, &QToolButton::clicked, this, &ImgProc::shiftBinImg);
    connect(ShiftAuto, &QPushButton::clicked, this, &ImgProc::autoShiftBinImg);
    connect(AAutoShift, &QCheckBox::toggled, this, &ImgProc::drawOnImage);
    connect(this, &ImgProc::updateImg, this, &ImgProc::drawOnImage);
    connect(SetShift, &QPushButton::clicked, this, &ImgProc::setShift);
    connect(ClearAllShifts, &QPushButton::clicked, this, &ImgProc::clearAllShifts);
}

ImgProc::~ImgProc()
{
    // DispA is a child and outlives this body, so it has to let go of the picture before that is
    // deleted.
    DispA->setImage(nullptr);
    delete picture;
    delete edge;
    delete binary;
    delete reference;
}

void ImgProc::newData(TiffData *data)
{
    // An image offered while the box is unchecked changes nothing: source, size and edges stay
    // those of the image before.
    if (!EdgeDetect->isChecked())
        return;
    source = data;
    if (!data) {
        // A size of zero makes matchScore return 0 and keeps the climb from starting.
        W = H = 0;
        readOffset = QPoint();
        return;
    }
    W = int(data->width);
    H = int(data->height);
    edgeDetect();
}

// Only pointers are compared, the images are not read. The edge and binary images, W and H stay,
// so the last picture can still be redrawn.
void ImgProc::forgetImages(const QVector<TiffData *> &images)
{
    if (source && images.contains(source)) {
        source = nullptr;
        readOffset = QPoint();
    }
}

void ImgProc::toggledEdgeDetect(bool f)
{
    Q_UNUSED(f);
    emit askGiveData();
}

void ImgProc::edgeDetect()
{
    if (!source)
        return;
    // The new image is made before the old one is deleted: if the allocation throws, edge still
    // points at a live image.
    auto *next = new ProcImage(W, H);
    delete edge;
    edge = next;
    detectEdges(*source, *edge);
    readOffset = QPoint(source->xOffset, source->yOffset);
    // Both ends must be in their fields before thresholdFromSlider, which reads them from there.
    MinEdgeV->setText(number6(edge->min));
    MaxEdgeV->setText(number6(edge->max));
    thresholdFromSlider();
    binarize();
    drawOnImage();
}

// Works with the six-digit texts. With Min 10, Max 210 and the slider at 250 the threshold is 200
// * 0.25 + 10 = 60.
void ImgProc::thresholdFromSlider()
{
    const double t = BinThVSlider->value();
    const double lo = MinEdgeV->text().toDouble();
    const double hi = MaxEdgeV->text().toDouble();
    BinThV->setText(number6((hi - lo) * (t / sliderSteps) + lo));
}

// The threshold is taken from BinThV, whether typed or set by the slider; text that is no number
// counts as 0.
void ImgProc::binarize()
{
    if (!source || !edge)
        return;
    auto *next = new ProcImage(edge->w, edge->h);
    delete binary;
    binary = next;
    ::binarize(*edge, BinThV->text().toDouble(), *binary);
}

void ImgProc::movedBinThVSlider(int)
{
    newBinThV();
}

void ImgProc::newBinThV()
{
    thresholdFromSlider();
    binarize();
    drawOnImage();
}

void ImgProc::setBinThV()
{
    const double lo = MinEdgeV->text().toDouble();
    const double hi = MaxEdgeV->text().toDouble();
    // A zero or tiny range gives an infinite or NaN position: clamped while still a double,
    // since converting such a value to int is undefined.
    double pos = (BinThV->text().toDouble() - lo) / (hi - lo) * sliderSteps;
    // Written as a negation so that NaN, for which every comparison is false, ends up at 0 too.
    if (!(pos > 0))
        pos = 0;
    else if (pos > sliderTop)
        pos = sliderTop;
    BinThVSlider->setValue(int(pos));
    binarize();
    drawOnImage();
}

// The reference is an object of its own, since binarize deletes and replaces binary at each new
// threshold.
void ImgProc::setRefBin()
{
    if (!binary)
        return;
    auto *copy = new ProcImage(*binary);
    copy->findMinMax();
    delete reference;
    reference = copy;
    drawOnImage();
}

// Whole numbers only: toInt gives 0 for text such as "1.5" or an empty field.
QPoint ImgProc::currentShift() const
{
    return QPoint(ShiftX->text().toInt(), ShiftY->text().toInt());
}

void ImgProc::showShift(QPoint s)
{
    ShiftX->setText(QString::number(s.x()));
    ShiftY->setText(QString::number(s.y()));
}

bool ImgProc::canCompare() const
{
    if (!binary) {
        logFailure() << "no bin image";
        return false;
    }
    if (!reference) {
        logFailure() << "no ref bin image";
        return false;
    }
    if (!binary->sameSize(*reference)) {
        logFailure() << "size mis-match";
        return false;
    }
    return true;
}

double ImgProc::matchScore() const
{
    // Only the panel's W x H counts; without a source that is nothing.
    if (!binary || !reference || W <= 0 || H <= 0)
        return 0;
    const QPoint s = currentShift();
    return ::matchScore(*reference, *binary, s.x(), s.y());
}

// Compare takes precedence over BinaryImage. When an image needed is not there, it returns early
// and the picture shown before stays.
void ImgProc::drawOnImage()
{
    if (Compare->isChecked()) {
        if (!canCompare())
            return;
        // Calls the variant that does not draw, since autoShiftBinImg would come back here without
        // end. It runs before the overlay so that this is drawn at the shift found.
        if (AAutoShift->isChecked())
            autoShiftBinImg0();
        drawOverlay();
    } else {
        const ProcImage *img = BinaryImage->isChecked() ? binary : edge;
        if (!img)
            return;
        drawSingle(*img);
    }
    DispA->update();
    update();
}

// Takes ownership of next. DispA is given the new image first, so it is not left pointing at a
// deleted one.
void ImgProc::showPicture(QImage *next)
{
    DispA->setImage(next);
    delete picture;
    picture = next;
}

// The reference goes to red and the shifted binary image to green, so pixels set in both are
// yellow; blue marks where one of them has no pixel. With a shift of (3, 0) column 10 shows the
// binary image's column 7, and columns 0 to 2 are blue.
void ImgProc::drawOverlay()
{
    const QPoint s = currentShift();
    const ProcImage &ref = *reference;
    const ProcImage &bin = *binary;
    auto *next = new QImage(W, H, QImage::Format_RGB888);
    for (int y = 0; y < H; ++y) {
        // Fetched anew for each row because QImage pads rows to four bytes: 5 pixels take 15
        // bytes, but the next row starts at 16.
        uchar *out = next->scanLine(y);
        // In 64 bits, as a very large typed shift could overflow the subtraction in int.
        const qint64 by = qint64(y) - s.y();
        for (int x = 0; x < W; ++x, out += 3) {
            const qint64 bx = qint64(x) - s.x();
            if (bx >= 0 && bx < bin.w && by >= 0 && by < bin.h && x < ref.w && y < ref.h) {
                out[0] = uchar(255 * ref.at(x, y));
                out[1] = uchar(255 * bin.at(int(bx), int(by)));
                out[2] = 0;
            } else {
                out[0] = 0;
                out[1] = 0;
                out[2] = 255;
            }
        }
    }
    showPicture(next);
    score = matchScore();
    // Only the text is shortened, 0.123456 to "0.1234"; score keeps the full value for the next
    // climb.
    NormScolarP->setText(number6(score).left(6));
}

void ImgProc::drawSingle(const ProcImage &img)
{
    CBar->valueMin = img.min;
    CBar->valueMax = img.max;
    CBar->paintCBar();
    CBar->update();
    const ColorMapping m = CBar->mapping();
    const double range = img.max - img.min;
    auto *next = new QImage(W, H, QImage::Format_RGB888);
    for (int y = 0; y < H; ++y) {
        uchar *out = next->scanLine(y);
        for (int x = 0; x < W; ++x, out += 3) {
            const double v = (x < img.w && y < img.h) ? img.at(x, y) : 0.0;
            // Each image is spread over its own extremes: with min 10 and max 210 the value 60
            // goes in as 0.25.
            const QColor c = m.colorOfValue((v - img.min) / range);
            out[0] = uchar(c.red());
            out[1] = uchar(c.green());
            out[2] = uchar(c.blue());
        }
    }
    showPicture(next);
}

// The climb starts from the shift in the fields, so a rough shift by hand decides where it begins.
// The result is written back before setShift, which reads the fields.
void ImgProc::autoShiftBinImg0()
{
    if (!canCompare())
        return;
    const QPoint start = currentShift();
    const QPoint end = (W > 0 && H > 0) ? climbToBestShift(*reference, *binary, start, score) : start;
    showShift(end);
    if (ASetShift->isChecked())
        setShift();
}

void ImgProc::autoShiftBinImg()
{
    autoShiftBinImg0();
    drawOnImage();
}

void ImgProc::shiftBinImg()
{
    // One slot serves the four buttons and tells them apart by the sender. Rows count downwards,
    // so up is -1 in y.
    const QObject *s = sender();
    QPoint at = currentShift();
    if (s == ShiftU)
        at.ry() -= 1;
    else if (s == ShiftD)
        at.ry() += 1;
    else if (s == ShiftR)
        at.rx() += 1;
    else if (s == ShiftL)
        at.rx() -= 1;
    ShiftX->setText(number6(at.x()));
    ShiftY->setText(number6(at.y()));
    drawOnImage();
}

// An image that already carries a shift has its edges read shifted, and the shift found for
// them comes on top of the one it has: handing on ShiftX, ShiftY alone would store a shift
// relative to the old one as if it were the whole, and misplace the image whenever it is
// registered a second time.
void ImgProc::setShift()
{
    // Added in 64 bits and held to the int range, so the sum cannot wrap. An image read with
    // offset 5 and then moved by -2 is handed on as 3.
    const auto total = [](int shift, int offset) {
        return int(
            qBound<qint64>(std::numeric_limits<int>::min(), qint64(shift) + offset, std::numeric_limits<int>::max()));
    };
    emit imgShift(total(ShiftX->text().toInt(), readOffset.x()), total(ShiftY->text().toInt(), readOffset.y()));
}

void ImgProc::clearAllShifts()
{
    emit askClearAllShifts();
}
