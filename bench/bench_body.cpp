// The main window on a large stack: (1) loading through Body against a bare libtiff loop that
// keeps its rows and an 8-bit display image in fresh memory, in the same run; (2) the spectrum
// at the cursor, from a mouse move on the image view to the painted spectrum view.
//
//   bench_body [images=200] [side=1024] [moves=60] [bin half width=2]

#include "app/Globals.h"
#include "../tests/support/BodyForm.h"
#include "app/Log.h"
#include "batch/CmdLine.h"
#include "panels/EOFSetup.h"
#include "image/LoadTiff.h"
#include "panels/SelectDataFiles.h"
#include "image/TiffWriter.h"
#include "mainwindow/Body.h"
#include "spectrum/ElementTable.h"
#include "widgets/ColorTables.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Takes its vector by value, so the sort leaves the caller's order alone. An even count gives the
// mean of the two middle values: 1, 2, 4, 9 gives 3. The vector must hold at least one value.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Every file into fresh rows plus a fresh 8-bit image, all kept until the end; seconds.
double bareLoop(const QStringList &files)
{
    QElapsedTimer t;
    t.start();
    std::vector<std::vector<uint16_t *>> kept;
    std::vector<uint8_t *> display;
    for (const QString &file : files) {
        TIFF *tif = TIFFOpen(nativeFileName(file).constData(), "r");
        if (!tif)
            continue;
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        std::vector<uint16_t *> rows(h);
        // The limits start crossed, so the first pixel read sets both.
        uint16_t lo = 65535, hi = 0;
        for (uint32_t r = 0; r < h; ++r) {
            // Two bytes a pixel: the loop counts on 16-bit images of one sample, as main writes
            // them.
            rows[r] = static_cast<uint16_t *>(std::malloc(size_t(w) * 2));
            TIFFReadScanline(tif, rows[r], r);
            for (uint32_t c = 0; c < w; ++c) {
                lo = std::min(lo, rows[r][c]);
                hi = std::max(hi, rows[r][c]);
            }
        }
        TIFFClose(tif);
        auto *img = static_cast<uint8_t *>(std::malloc(size_t(w) * h));
        // A flat image has hi equal to lo; scale 0 then avoids the division by zero and makes it
        // all black. With lo 1000 and hi 20999, a pixel of 11000 becomes 127 (127.5 cut off).
        const double scale = hi > lo ? 255.0 / (hi - lo) : 0;
        for (uint32_t r = 0; r < h; ++r)
            for (uint32_t c = 0; c < w; ++c)
                img[size_t(r) * w + c] = uint8_t((rows[r][c] - lo) * scale);
        // The move hands over the row pointers without copying pixels, so it has to follow the
        // scaling loop, which still reads rows.
        kept.push_back(std::move(rows));
        display.push_back(img);
    }
    // The clock is read before the blocks are freed, so the time covers allocation but not
    // release.
    const double s = t.nsecsElapsed() / 1e9;
    for (auto &rows : kept)
        for (uint16_t *r : rows)
            std::free(r);
    for (uint8_t *d : display)
        std::free(d);
    return s;
}
} // namespace

// The arguments are positional: to set the moves, images and side must be given first.
int main(int argc, char *argv[])
{
    const int images = argc > 1 ? std::atoi(argv[1]) : 200;
    const int side = argc > 2 ? std::atoi(argv[2]) : 1024;
    const int moves = argc > 3 ? std::atoi(argv[3]) : 60;
    const int half = argc > 4 ? std::atoi(argv[4]) : 2;

    initGlobals();
    buildColorTables();
    initBatchWords();
    QApplication app(argc, argv);
    initSorbentineResources();
    DataRoot = QDir::tempPath();

    QTemporaryDir dir;
    QStringList files;
    {
        TiffWriter writer;
        std::vector<quint16> data(size_t(side) * side);
        for (int k = 0; k < images; ++k) {
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    data[size_t(y) * side + x] = quint16(1000 + (x * 7 + y * 13 + k * 31) % 20000);
            const QString name = dir.path() + QStringLiteral("/i%1.tif").arg(k, 4, 10, QLatin1Char('0'));
            writer.write(name, side, side, data.data());
            files.append(name);
        }
    }

    Body body;
    body.resize(1400, 1100);
    body.show();
    formWidget<SelectDataFiles>(body, "SelectI1Files")->ShowLatest->setChecked(false);
    formWidget<SelectDataFiles>(body, "SelectI1Files")->eofSetup->FromFileNum->setChecked(true);
    formWidget<SelectDataFiles>(body, "SelectI1Files")->eofSetup->Start->setText(QStringLiteral("8900"));
    formWidget<SelectDataFiles>(body, "SelectI1Files")->eofSetup->Delta->setText(QStringLiteral("1"));
    app.processEvents();

    std::vector<double> bare, viaBody;
    for (int run = 0; run < 3; ++run) {
        // Both loads are timed in each pass, so a slow spell of the machine tends to touch both
        // and not just one side of the ratio.
        bare.push_back(bareLoop(files));
        bool ended = false;
        // Connected before the load starts, so its end cannot be missed. The lambda holds a
        // reference to this pass's own flag, which is why the connection is cut below before the
        // flag goes out of scope.
        const QMetaObject::Connection c
            = QObject::connect(body.parts().stacks.loader(ImageStacks::Stack::I1), &LoadTiff::finishLoadFiles, &body,
                               [&ended] { ended = true; });
        QElapsedTimer t;
        t.start();
        body.readI1Files(files, true);
        while (!ended)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        QObject::disconnect(c);
        // Events still queued when the load ends are handled before the clock is read, so they
        // count as load time.
        app.processEvents();
        viaBody.push_back(t.nsecsElapsed() / 1e9);
    }
    // The printed ratio is bare seconds over Body seconds: 2 s against 4 s gives 0.50, and above 1
    // Body is the faster.
    const double bareS = median(bare), bodyS = median(viaBody);
    std::printf("cores %d, %d images of %d x %d\n", QThread::idealThreadCount(), images, side, side);
    std::printf("load: bare loop %.1f images/s, through Body %.1f images/s, ratio %.2f\n", images / bareS,
                images / bodyS, bareS / bodyS);

    formWidget<QLineEdit>(body, "HWidth")->setText(QString::number(half));
    formWidget<QLineEdit>(body, "VWidth")->setText(QString::number(half));
    body.showData(0);
    app.processEvents();
    std::vector<double> ms;
    ImgDispA *view = formWidget<ImgDispA>(body, "dispA");
    for (int i = 0; i < moves; ++i) {
        // Steps of 37 and 53 pixels, wrapped, scatter the cursor while keeping it at least 20
        // pixels from the edges; move 1 lands on (57, 73). The view must be wider and taller than
        // 40 pixels, or the remainder has no valid divisor.
        const QPoint p(20 + (i * 37) % (view->width() - 40), 20 + (i * 53) % (view->height() - 40));
        QElapsedTimer t;
        t.start();
        QMouseEvent move(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers directly and returns only after the view has handled the move, so
        // that work is inside the timing.
        QApplication::sendEvent(view, &move);
        // repaint paints at once, where update would leave the painting to the event loop, after
        // the clock is read.
        body.parts().spectrumView->Xafs->repaint();
        ms.push_back(t.nsecsElapsed() / 1e6);
        // Whatever the move left queued runs here, outside the timing, and does not pile up into
        // the next one.
        app.processEvents();
    }
    // A half width of 2 prints as a 5 x 5 bin. The median and the maximum both need at least one
    // move.
    std::printf("spectrum at the cursor (bin %d x %d): median %.2f ms, max %.2f ms over %d moves\n", 2 * half + 1,
                2 * half + 1, median(ms), *std::max_element(ms.begin(), ms.end()), moves);
    return 0;
}
