// The registration panel's automatic shift on a large image: a 1024 x 1024 sample-like image
// as reference and the same image moved by (8, 5); from the shift (0, 0), the hill climb alone
// and the whole "Auto Shift" button (climb, then the overlay drawn at the result).
//
//   bench_imgproc [runs=7] [side=1024] [dx=8] [dy=5]

#include "app/Globals.h"
#include "batch/CmdLine.h"
#include "image/ProcImage.h"
#include "image/TiffData.h"
#include "image/TiffWriter.h"
#include "panels/ImgProc.h"
#include "widgets/ColorTables.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
double median(std::vector<double> v)
{
    // The vector comes in by value, so the caller's order of runs stays as it was. It must not be
    // empty; `runs` is held to at least 1 for this. An even count takes the mean of the two middle
    // values: v[1] and v[2] of four.
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Round grains on a faint background, the content at (x, y) shown at (x − dx, y − dy).
bool writeGrains(const QString &file, int side, int dx, int dy)
{
    struct Grain
    {
        double cx, cy, r, a;
    };
    // The grains are laid out on a 240-pixel square and scaled with the side. At 1024, k is about
    // 4.27, so the first grain sits near (256, 299) with a radius of about 94 pixels.
    const double k = side / 240.0;
    const Grain grains[] = {{60 * k, 70 * k, 22 * k, 2500},
                            {150 * k, 60 * k, 15 * k, 1800},
                            {110 * k, 140 * k, 30 * k, 3000},
                            {190 * k, 170 * k, 12 * k, 1500},
                            {45 * k, 180 * k, 18 * k, 2200}};
    std::vector<quint16> px(size_t(side) * size_t(side));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Adding the displacement here moves the content the other way: with dx = 8 a grain
            // centred at x = 256 in the reference appears at 248. The shift that brings it back is
            // therefore (dx, dy) itself, which the exit status relies on.
            const double u = x + dx, v = y + dy;
            double s = 20 + 0.02 * u + 0.01 * v;
            for (const Grain &g : grains) {
                const double d2 = (u - g.cx) * (u - g.cx) + (v - g.cy) * (v - g.cy);
                // At the radius the Gaussian has fallen to exp(-2), about 0.135 of g.a, and the
                // factor 0.2 then cuts it to 0.027. For g.a = 2500 that is a drop from about 338
                // to 68, a sharp rim for the edge detection.
                s += g.a * std::exp(-d2 / (g.r * g.r / 2)) * (d2 < g.r * g.r ? 1 : 0.2);
            }
            px[size_t(y) * side + x] = quint16(std::min(65535.0, s));
        }
    }
    TiffWriter w;
    return w.write(file, unsigned(side), side, px.data());
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    initGlobals();
    buildColorTables();
    initBatchWords();
    // atoi gives 0 for text that is no number, which the lower bound turns into one run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int side = argc > 2 ? std::max(16, std::atoi(argv[2])) : 1024;
    const int dx = argc > 3 ? std::atoi(argv[3]) : 8;
    const int dy = argc > 4 ? std::atoi(argv[4]) : 5;

    QTemporaryDir dir;
    const QString refFile = dir.filePath(QStringLiteral("ref.tif"));
    const QString movedFile = dir.filePath(QStringLiteral("moved.tif"));
    if (!writeGrains(refFile, side, 0, 0) || !writeGrains(movedFile, side, dx, dy)) {
        std::fprintf(stderr, "cannot write the images\n");
        return 1;
    }
    TiffData ref, moved;
    if (!ref.load(refFile) || !moved.load(movedFile)) {
        std::fprintf(stderr, "cannot read the images\n");
        return 1;
    }

    ImgProc p;
    p.Compare->setChecked(false);
    p.AAutoShift->setChecked(false);
    p.ASetShift->setChecked(false);
    p.EdgeDetect->setChecked(true);
    QElapsedTimer t;
    t.start();
    p.newData(&ref);
    const double edgeMs = t.nsecsElapsed() / 1e6;
    // The click must fall between the two newData calls: the first image becomes the reference,
    // and the second is then the one compared with it.
    p.SetRef->click();
    p.newData(&moved);
    p.Compare->setChecked(true);

    std::vector<double> climbMs, buttonMs;
    QPoint end;
    for (int r = 0; r < runs; ++r) {
        p.ShiftX->setText(QStringLiteral("0"));
        p.ShiftY->setText(QStringLiteral("0"));
        // setText does not emit editingFinished, so it is emitted by hand. The fields are reset in
        // each run because the button leaves its result in them.
        emit p.ShiftX->editingFinished(); // the overlay at (0, 0) gives the score to beat
        const double start = p.score;
        t.restart();
        end = climbToBestShift(*p.reference, *p.binary, QPoint(0, 0), start);
        climbMs.push_back(t.nsecsElapsed() / 1e6);

        // Repeated outside the timer, so that the button too starts from the overlay at (0, 0).
        emit p.ShiftX->editingFinished();
        t.restart();
        p.ShiftAuto->click();
        buttonMs.push_back(t.nsecsElapsed() / 1e6);
    }
    const QPoint button(p.ShiftX->text().toInt(), p.ShiftY->text().toInt());
    std::printf("cores %d, image %d x %d, displacement (%d, %d), %d runs\n", QThread::idealThreadCount(), side, side,
                dx, dy, runs);
    std::printf("edge image and binary image (with drawing): %.1f ms\n", edgeMs);
    std::printf("hill climb: median %.1f ms, ends at (%d, %d)\n", median(climbMs), end.x(), end.y());
    std::printf("Auto Shift button (climb + overlay): median %.1f ms, ends at (%d, %d), score %s\n", median(buttonMs),
                button.x(), button.y(), qPrintable(p.NormScolarP->text()));
    // Only the climb's last end point decides between 0 and 2; the button's result is just
    // printed. Status 1 is kept for image files that cannot be written or read.
    return end == QPoint(dx, dy) ? 0 : 2;
}
