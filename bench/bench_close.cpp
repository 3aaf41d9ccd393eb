// Closing the main window while a stack loads with automatic registration ("Edge Detect",
// "A. Auto Shift" and "A. Set Shift" on): from the close to the loader stopped, and the
// window's own destruction, with the images that had arrived by then.
//
//   bench_close [images=300] [side=1024] [loaded before the close=8] [runs=3]

#include "BenchKit.h"
#include "../tests/support/BodyForm.h"

#include "panels/ImgProc.h"

#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace {
// A checkerboard of side / 8 squares, image k moved by k % 3 pixels to the left.
QStringList writeShiftedStack(const QString &dir, int images, int side)
{
    QStringList files;
    TiffWriter writer;
    std::vector<quint16> data(size_t(side) * side);
    // At least 1, because the loop below divides by it; a side of 1024 gives squares of 128
    // pixels.
    const int square = std::max(1, side / 8);
    for (int k = 0; k < images; ++k) {
        // Goes 0, 1, 2, 0, … With squares of 128, pixel 127 of the first row is 1000 in image 0
        // but 1800 in image 1, since (127 + 1) / 128 is already 1: the edge has moved one pixel to
        // the left.
        const int shift = k % 3;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                data[size_t(y) * side + x] = quint16(1000 + 800 * (((x + shift) / square + y / square) % 2));
        const QString name = dir + QStringLiteral("/r%1.tif").arg(k, 4, 10, QLatin1Char('0'));
        writer.write(name, side, side, data.data());
        files.append(name);
    }
    return files;
}
} // namespace

int main(int argc, char **argv)
{
    BenchProgram program(argc, argv);
    QApplication &app = program.app;
    // Two at the least: the first image is loaded alone as the reference, and the timed load needs
    // one more.
    const int images = argc > 1 ? std::max(2, std::atoi(argv[1])) : 300;
    const int side = argc > 2 ? std::max(16, std::atoi(argv[2])) : 1024;
    const int before = argc > 3 ? std::max(1, std::atoi(argv[3])) : 8;
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    qInstallMessageHandler(BenchKit::quiet);

    const QStringList files = writeShiftedStack(program.dir.path(), images, side);
    std::vector<double> toStopped, destruction;
    int arrived = 0;
    for (int run = 0; run < runs; ++run) {
        auto body = std::make_unique<Body>(nullptr);
        body->show();
        formWidget<SelectDataFiles>(*body, "SelectI1Files")->ShowLatest->setChecked(true);
        formWidget<SelectDataFiles>(*body, "SelectI1Files")->eofSetup->FromFileNum->setChecked(true);
        formWidget<SelectDataFiles>(*body, "SelectI1Files")->eofSetup->Start->setText(QStringLiteral("9000"));
        formWidget<SelectDataFiles>(*body, "SelectI1Files")->eofSetup->Delta->setText(QStringLiteral("1"));
        // Only the first file, and to its end, so that an image is there when SetRef is clicked
        // and the switches are on before the others arrive.
        loadI1Stack(app, *body, files.mid(0, 1));
        ImgProc &p = body->parts().imgProc;
        p.EdgeDetect->setChecked(true);
        p.SetRef->click();
        p.Compare->setChecked(true);
        p.AAutoShift->setChecked(true);
        p.ASetShift->setChecked(true);

        body->readI1Files(files.mid(1), false);
        // The reference counts too, so the default of 8 waits for 9 images. A stack too short to
        // get there ends the wait when its loader is no longer busy.
        while (body->parts().stacks.images(ImageStacks::Stack::I1).size() < before + 1
               && body->parts().stacks.loader(ImageStacks::Stack::I1)->busy)
            app.processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Each run overwrites this, so the report gives the last run's count, reference included.
        arrived = body->parts().stacks.images(ImageStacks::Stack::I1).size();
        QElapsedTimer sinceClose;
        // The close runs from the event loop, and the clock starts inside the callback, so the
        // wait for the timer is not counted.
        QTimer::singleShot(0, body.get(), [&] {
            sinceClose.start();
            body->close();
        });
        // The clock is invalid until the callback has run, so an already idle loader cannot end
        // this loop before the close.
        while (!sinceClose.isValid() || body->parts().stacks.loader(ImageStacks::Stack::I1)->busy)
            app.processEvents(QEventLoop::WaitForMoreEvents, 50);
        // One more pass for events still queued when the loader stopped; its time counts towards
        // the close.
        app.processEvents();
        toStopped.push_back(sinceClose.nsecsElapsed() * 1e-6);
        QElapsedTimer teardown;
        teardown.start();
        // Destroyed here by hand, so that the destructor falls between the two clock readings.
        body.reset();
        destruction.push_back(teardown.nsecsElapsed() * 1e-6);
    }
    std::printf("closing during a registered load: %d images of %d x %d, %d in the stack at the close, %d cores\n",
                images, side, side, arrived, QThread::idealThreadCount());
    std::printf("  close to loader stopped   %8.1f ms (median of %d)\n", BenchKit::median(toStopped), runs);
    std::printf("  main window destroyed in  %8.1f ms (median of %d)\n", BenchKit::median(destruction), runs);
    return 0;
}
