// The stack loader of this build in its own thread: every file between the cuts is read,
// "Live" in a name or not, with the thinning and trimming of the request; an unreadable file
// uses up its index; every call ends with one finishLoadFiles, after busy has been cleared.
#include "image/LoadTiff.h"
#include "image/TiffData.h"
#include "image/TiffWriter.h"
#include "support/CoreTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <vector>

class ReceiverC : public QObject
{
    Q_OBJECT

public:
    QVector<int> indices;
    QStringList names;
    QVector<TiffData *> images;
    int finished = 0;
    bool busyAtFinish = true;
    bool busySeen = false;
    LoadTiff *loader = nullptr;

public slots:
    void loaded(TiffData *data, int fNo)
    {
        indices << fNo;
        names << data->fileName;
        images << data;
    }
    void finish()
    {
        ++finished;
        busyAtFinish = loader->busy;
    }
};

class TestLoadTiffC : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void selection_data();
    void selection();
    void unreadableFileUsesItsIndex();
    void nothingBetweenTheCuts();

private:
    void request(const QStringList &list, int skip, int cutFirst, int cutLast)
    {
        // By name, as a queued call across threads needs the registered argument types; the
        // signature has no 'Live' flag in this build.
        QVERIFY(QMetaObject::invokeMethod(loader, "loadTiffs", Qt::QueuedConnection, Q_ARG(QStringList, list),
                                          Q_ARG(int, skip), Q_ARG(int, cutFirst), Q_ARG(int, cutLast)));
    }

    QTemporaryDir dir;
    QStringList files; // eight images; 1, 2 and 5 have "Live" in their names, 6 "live"
    QThread thread;
    LoadTiff *loader = nullptr;
    ReceiverC *receiver = nullptr;
};

void TestLoadTiffC::initTestCase()
{
    initCoreTestGlobals();
    QVERIFY(dir.isValid());
    TiffWriter writer;
    const QStringList names
        = {"a0.tif", "Live1.tif", "b2Live.tif", "c3.tif", "d4.tif", "LiveLive5.tif", "e6live.tif", "f7.tif"};
    for (int i = 0; i < names.size(); ++i) {
        const QString f = dir.filePath(names.at(i));
        const std::vector<quint16> px {quint16(10 * i), quint16(10 * i + 1)};
        QVERIFY(writer.write(f, 2, 1, px.data()));
        files << f;
    }
    loader = new LoadTiff;
    loader->moveToThread(&thread);
    thread.start();
}

void TestLoadTiffC::init()
{
    receiver = new ReceiverC;
    receiver->loader = loader;
    connect(loader, &LoadTiff::loaded, receiver, &ReceiverC::loaded);
    connect(loader, &LoadTiff::finishLoadFiles, receiver, &ReceiverC::finish);
}

void TestLoadTiffC::cleanup()
{
    deleteStack(receiver->images);
    delete receiver;
    receiver = nullptr;
}

void TestLoadTiffC::cleanupTestCase()
{
    thread.quit();
    thread.wait();
    delete loader;
}

void TestLoadTiffC::selection_data()
{
    QTest::addColumn<int>("skip");
    QTest::addColumn<int>("cutFirst");
    QTest::addColumn<int>("cutLast");
    QTest::addColumn<QVector<int>>("expected");
    QTest::newRow("every file, Live ones too") << 1 << 0 << 0 << QVector<int> {0, 1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("skip 2 lands on Live files") << 2 << 1 << 0 << QVector<int> {1, 3, 5, 7};
    QTest::newRow("cuts 1 and 2") << 1 << 1 << 2 << QVector<int> {1, 2, 3, 4, 5};
    QTest::newRow("skip 3") << 3 << 0 << 0 << QVector<int> {0, 3, 6};
    QTest::newRow("skip 0 reads as 1") << 0 << 5 << 0 << QVector<int> {5, 6, 7};
    QTest::newRow("negative skip reads as 1") << -2 << 6 << 0 << QVector<int> {6, 7};
    QTest::newRow("negative cuts read as 0") << 4 << -3 << -3 << QVector<int> {0, 4};
}

void TestLoadTiffC::selection()
{
    QFETCH(int, skip);
    QFETCH(int, cutFirst);
    QFETCH(int, cutLast);
    QFETCH(QVector<int>, expected);
    request(files, skip, cutFirst, cutLast);
    QTRY_COMPARE(receiver->finished, 1);
    QCOMPARE(receiver->indices, expected);
    QVERIFY(!receiver->busyAtFinish);
    for (int k = 0; k < expected.size(); ++k) {
        const int i = expected.at(k);
        QCOMPARE(receiver->names.at(k), files.at(i));
        QCOMPARE(receiver->images.at(k)->pixelValue(0, 0), double(10 * i));
        QCOMPARE(receiver->images.at(k)->pixelValue(1, 0), double(10 * i + 1));
    }
}

void TestLoadTiffC::unreadableFileUsesItsIndex()
{
    const QString bad = dir.filePath(QStringLiteral("Live-bad.tif"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("II*\0 not an image", 17);
    f.close();
    // Files 0 to 4 with file 2 unreadable, every second one: only 0 and 4 arrive, each with
    // its index in the list.
    request({files.at(0), files.at(1), bad, files.at(3), files.at(5)}, 2, 0, 0);
    QTRY_COMPARE(receiver->finished, 1);
    QCOMPARE(receiver->indices, (QVector<int> {0, 4}));
    QCOMPARE(receiver->names, (QStringList {files.at(0), files.at(5)}));
}

void TestLoadTiffC::nothingBetweenTheCuts()
{
    // busy goes up and down again in the loader's thread, and the call still ends with its
    // signal.
    const auto c = connect(
        loader, &LoadTiff::finishLoadFiles, loader, [this]() { receiver->busySeen = true; }, Qt::DirectConnection);
    request(files, 1, 5, 3);
    request(files, 1, 9, 0);
    request(QStringList(), 1, 0, 0);
    QTRY_COMPARE(receiver->finished, 3);
    disconnect(c);
    QVERIFY(receiver->indices.isEmpty());
    QVERIFY(!receiver->busyAtFinish);
    QVERIFY(!loader->busy);
    QVERIFY(receiver->busySeen);
}

QTEST_GUILESS_MAIN(TestLoadTiffC)
#include "tst_loadtiffC.moc"
