// Loads requested by the main window of this build: the panel's Skip and cut fields go to the
// loader, and every listed file between the cuts is loaded, also those with "Live" in their
// names; a new I1 list switches the spectrum view's x autoscale back on.
#include "app/Globals.h"
#include "support/BodyForm.h"
#include "mainwindow/Body.h"
#include "mainwindow/BodyTestKit.h"
#include "support/TestSupport.h"
#include "widgets/Tavrinel.h"

#include <QLineEdit>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

using namespace BodyTestKit;

// Each test drives a real Body: it fills the panel's fields, asks for a load, waits on the loader
// of the I1 or I0 stack and then looks at the images that arrived. The six image files are written
// once in initTestCase and only read afterwards, while the window is made anew for each data row,
// so no stack, field or autoscale state passes from one row to the next.
class TestLoadRequestC : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { body.reset(new Body(nullptr)); }
    void cleanup() { body.reset(); }

    void everyFileBetweenTheCuts_data();
    void everyFileBetweenTheCuts();
    void newListRestoresAutoScale();

private:
    // The watch is set on the loader before the request is made, so that no signal sent during the
    // request is missed. The loader has to belong to the same stack as the read call, or the wait
    // would watch an idle one. False means that the wait failed, and callers check it before they
    // look at the stack.
    bool load(bool i1, const QStringList &files, bool newFile)
    {
        LoadWatch watch(i1 ? body->parts().stacks.loader(ImageStacks::Stack::I1)
                           : body->parts().stacks.loader(ImageStacks::Stack::I0));
        if (i1)
            body->readI1Files(files, newFile);
        else
            body->readI0Files(files, newFile);
        return watch.waitFor(1);
    }

    QTemporaryDir dir;
    QStringList files; // six 5 x 4 images at 9000, 9010, ... eV; 1, 2 and 4 named with "Live"
    QScopedPointer<Body> body;
};

void TestLoadRequestC::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    QVERIFY(dir.isValid());
    // DataRoot is global and is set before init() builds the first window, so each Body starts
    // with the temporary directory as its data root.
    DataRoot = dir.path();
    const QStringList stems = {"a", "Live", "aLive", "b", "LiveLive", "c"};
    for (int k = 0; k < stems.size(); ++k) {
        files << energyFileName(dir.path(), stems.at(k), 9000 + 10 * k);
        // The value encodes file and position: x stays below 5 and y below 4, so the last two
        // digits give y and x and the hundreds give the file. Pixel (1, 2) of the third file, k =
        // 2, is 300 + 20 + 1 = 321. A swapped axis or a wrong file therefore shows in a single
        // pixel.
        QVERIFY(writeImage(files.last(), 5, 4, [k](int x, int y) { return 100 * (k + 1) + 10 * y + x; }));
    }
}

void TestLoadRequestC::everyFileBetweenTheCuts_data()
{
    QTest::addColumn<bool>("i1");
    QTest::addColumn<QString>("skip");
    QTest::addColumn<QString>("cutFirst");
    QTest::addColumn<QString>("cutLast");
    QTest::addColumn<QVector<int>>("indices");
    const QVector<int> all {0, 1, 2, 3, 4, 5};
    QTest::newRow("defaults, Live files too") << true << "1"
                                              << "0"
                                              << "0" << all;
    QTest::newRow("skip 0 loads all") << true << "0"
                                      << "0"
                                      << "0" << all;
    QTest::newRow("skip -2 loads all") << true << "-2"
                                       << "0"
                                       << "0" << all;
    QTest::newRow("skip x loads all") << true << "x"
                                      << "0"
                                      << "0" << all;
    // Stepping starts at the first file left by the cut, not at the head of the list: from index 1
    // in steps of 2 come 1, 3 and 5. Counting from the head would give 2 and 4.
    QTest::newRow("skip 2 from 1") << true << "2"
                                   << "1"
                                   << "0" << QVector<int> {1, 3, 5};
    QTest::newRow("negative cuts count as 0") << true << "3"
                                              << "-4"
                                              << "-1" << QVector<int> {0, 3};
    // The last index is below 6 - 2 = 4, so files 1, 2 and 3 remain.
    QTest::newRow("cut last 2") << true << "1"
                                << "1"
                                << "2" << QVector<int> {1, 2, 3};
    // 4 + 2 takes up all six files. The load must still report its end with nothing to load,
    // because the test waits for it as in the other rows.
    QTest::newRow("cuts cover the list") << true << "1"
                                         << "4"
                                         << "2" << QVector<int> {};
    QTest::newRow("I0, Live files too") << false << "1"
                                        << "0"
                                        << "0" << all;
    QTest::newRow("I0 skip 2") << false << "2"
                               << "0"
                               << "1" << QVector<int> {0, 2, 4};
}

void TestLoadRequestC::everyFileBetweenTheCuts()
{
    QFETCH(bool, i1);
    QFETCH(QString, skip);
    QFETCH(QString, cutFirst);
    QFETCH(QString, cutLast);
    QFETCH(QVector<int>, indices);
    SelectDataFiles *panel = i1 ? formWidget<SelectDataFiles>(*body, "SelectI1Files")
                                : formWidget<SelectDataFiles>(*body, "SelectI0Files");
    QVERIFY(!panel->findChild<QObject *>(QStringLiteral("IgnoreLiveFiles")));
    // The fields are filled before the request, which takes its step and cuts from them.
    panel->Skip->setText(skip);
    panel->CutFirst->setText(cutFirst);
    panel->CutLast->setText(cutLast);
    QVERIFY(load(i1, files, true));
    QStringList expected;
    for (int i : indices)
        expected << files.at(i);
    const QVector<TiffData *> &stack = i1 ? body->parts().stacks.images(ImageStacks::Stack::I1)
                                          : body->parts().stacks.images(ImageStacks::Stack::I0);
    // Comparing the file lists first also settles the number of images, so stack.at(j) below stays
    // in range. Order counts too, since the lists are compared element by element.
    QCOMPARE(stackFiles(stack), expected);
    for (int j = 0; j < indices.size(); ++j) {
        QCOMPARE(stack.at(j)->energy, 9000.0 + 10 * indices.at(j));
        QCOMPARE(stack.at(j)->pixelValue(1, 2), double(100 * (indices.at(j) + 1) + 21));
    }
}

void TestLoadRequestC::newListRestoresAutoScale()
{
    // Looked at as the first image arrives (a new list clears the old one then): the end of an
    // I1 load switches it off again.
    const auto request = [this](bool i1, bool newFile) {
        // Switched off before each request, so a 1 can only come from the window's handling of
        // this load.
        body->parts().spectrumView->autoScale = false;
        LoadTiff *loader = i1 ? body->parts().stacks.loader(ImageStacks::Stack::I1)
                              : body->parts().stacks.loader(ImageStacks::Stack::I0);
        LoadWatch watch(loader);
        // -1 stands for no image seen yet, 0 and 1 are the state at the first image, and -2 is
        // returned when the wait fails. Neither negative value equals an expected result, so a
        // load that brings nothing can't pass.
        int autoScale = -1;
        // The context object of the connection. It is declared after autoScale and so destroyed
        // before it, which ends the connection and drops calls still queued; otherwise a late one
        // would write to a variable that is gone.
        QObject probe;
        // Queued after the window's own handling of the same image.
        connect(
            loader, &LoadTiff::loaded, &probe,
            [this, &autoScale](TiffData *, int) {
                // Only the first image is recorded, as later ones would overwrite the state of
                // interest.
                if (autoScale < 0)
                    autoScale = int(body->parts().spectrumView->autoScale);
            },
            Qt::QueuedConnection);
        if (i1)
            body->readI1Files(files.mid(0, 2), newFile);
        else
            body->readI0Files(files.mid(0, 2), newFile);
        return watch.waitFor(1) ? autoScale : -2;
    };
    QCOMPARE(request(false, true), 0); // a new I0 list leaves it alone
    QCOMPARE(request(true, false), 0); // so does an added I1 list
    QCOMPARE(request(true, true), 1);
    // The request before had added two files to I1, so a size of 2 shows that the new list
    // replaced them.
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).size(), 2);
}

QTEST_MAIN(TestLoadRequestC)
#include "tst_loadrequestC.moc"
