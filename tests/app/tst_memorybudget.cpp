#include "app/Log.h"
#include "app/MemoryBudget.h"
#include "support/CoreTestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <memory>

namespace {
constexpr qint64 MB = 1024 * 1024;

// A line of /proc/self/status ("VmSize:", "VmData:"), in bytes.
qint64 statusBytes(const QByteArray &name)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Lowers a soft resource limit for its lifetime.
class SoftLimit
{
public:
    SoftLimit(int resource, rlim_t value)
        : resource(resource)
    {
        getrlimit(resource, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = value;
        ok = setrlimit(resource, &lowered) == 0;
    }
    ~SoftLimit() { setrlimit(resource, &saved); }
    bool ok = false;

private:
    int resource;
    rlimit saved {};
};
} // namespace

class TestMemoryBudget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initCoreTestGlobals(); }
    void cleanup() { MemoryBudget::setAvailableForTest(-1); }

    void refusalText_data()
    {
        QTest::addColumn<qint64>("needed");
        QTest::addColumn<qint64>("available");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole MB") << 5 * MB << 2 * MB << "Not enough memory for %1: 5 MB needed, 2 MB available";
        QTest::newRow("need rounded up, room down")
            << 5 * MB + 1 << 3 * MB - 1 << "Not enough memory for %1: 6 MB needed, 2 MB available";
        QTest::newRow("below one MB") << qint64(100) << qint64(0)
                                      << "Not enough memory for %1: 1 MB needed, 0 MB available";
        QTest::newRow("beyond 32 bits") << 40000 * MB << 6000 * MB
                                        << "Not enough memory for %1: 40000 MB needed, 6000 MB available";
    }
    // The name goes in as given, a '%' in it too.
    void refusalText()
    {
        QFETCH(qint64, needed);
        QFETCH(qint64, available);
        QFETCH(QString, text);
        const QString what = QStringLiteral("/data/a%1 b.tif");
        QCOMPARE(MemoryBudget::refusal(what, needed, available), text.arg(what));
    }

    void fakeFigureDecides()
    {
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        MemoryBudget::setAvailableForTest(10 * MB);
        QCOMPARE(MemoryBudget::availableBytes(), 10 * MB);
        QVERIFY(MemoryBudget::enoughFor(10 * MB, QStringLiteral("x")));
        QCOMPARE(failed.count(), 0);
        QVERIFY(!MemoryBudget::enoughFor(10 * MB + 1, QStringLiteral("the maps")));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(),
                 QStringLiteral("Not enough memory for the maps: 11 MB needed, 10 MB available"));
        // What is let go before the allocation counts as available.
        QVERIFY(MemoryBudget::enoughFor(14 * MB, QStringLiteral("x"), 4 * MB));
        QVERIFY(!MemoryBudget::enoughFor(15 * MB, QStringLiteral("the maps"), 4 * MB));
        QCOMPARE(failed.at(1).at(0).toString(),
                 QStringLiteral("Not enough memory for the maps: 15 MB needed, 14 MB available"));
    }

    // Within load scopes the figure is read at the first question and the later ones are
    // answered from it, less what was let through and plus what was let go for it; only a
    // refusal it would give goes to a fresh figure, which decides and is named. Each step sets
    // the system's figure from then on and asks a question.
    void loadScopeReadsOnce()
    {
        struct Step
        {
            qint64 system;
            qint64 needed;
            qint64 freed;
            const char *refusal; // null: let through
        };
        const Step steps[] = {
            {10 * MB, 4 * MB, 0, nullptr},                        // 10 MB read, 6 left
            {1 * MB, 4 * MB, 0, nullptr},                         // not read again: 2 left
            {1 * MB, 4 * MB, 0, "4 MB needed, 1 MB available"},  // the fresh 1 MB decides
            {100 * MB, 4 * MB, 0, nullptr},                       // memory let go is seen: 96 left
            {0, 100 * MB, 8 * MB, nullptr},                       // 96 + 8 let go for it: 4 left
            {0, 4 * MB, 0, nullptr},                              // 0 left
            {0, 1, 0, "1 MB needed, 0 MB available"},
        };
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        {
            const MemoryBudget::LoadScope scope;
            for (const Step &step : steps) {
                MemoryBudget::setAvailableForTest(step.system);
                QCOMPARE(MemoryBudget::enoughFor(step.needed, QStringLiteral("x"), step.freed), !step.refusal);
                if (step.refusal)
                    QCOMPARE(failed.takeFirst().at(0).toString(),
                             QStringLiteral("Not enough memory for x: %1").arg(QLatin1String(step.refusal)));
                QCOMPARE(failed.count(), 0);
            }
        }
        // Scopes open at the same time share the figure and what was let through.
        auto scope = std::make_unique<MemoryBudget::LoadScope>();
        MemoryBudget::setAvailableForTest(10 * MB);
        QVERIFY(MemoryBudget::enoughFor(4 * MB, QStringLiteral("x")));
        MemoryBudget::setAvailableForTest(1 * MB);
        {
            const MemoryBudget::LoadScope second;
            QVERIFY(MemoryBudget::enoughFor(4 * MB, QStringLiteral("x")));
            scope.reset();
            QVERIFY(MemoryBudget::enoughFor(2 * MB, QStringLiteral("x")));
        }
        // With no scope open every question reads the figure.
        QVERIFY(!MemoryBudget::enoughFor(2 * MB, QStringLiteral("x")));
        QCOMPARE(failed.takeFirst().at(0).toString(),
                 QStringLiteral("Not enough memory for x: 2 MB needed, 1 MB available"));
        const MemoryBudget::LoadScope last;
        QVERIFY(!MemoryBudget::enoughFor(2 * MB, QStringLiteral("x")));
        QCOMPARE(failed.count(), 1);
    }

    void systemFigure()
    {
        const qint64 available = MemoryBudget::availableBytes();
        QVERIFY(available > 0);
        QVERIFY(MemoryBudget::enoughFor(1, QStringLiteral("x")));
        QVERIFY(!MemoryBudget::enoughFor(qint64(1) << 60, QStringLiteral("x")));
    }

    void limits_data()
    {
        QTest::addColumn<int>("resource");
        QTest::addColumn<QByteArray>("use");
        QTest::newRow("address space") << int(RLIMIT_AS) << QByteArray("VmSize:");
        QTest::newRow("data") << int(RLIMIT_DATA) << QByteArray("VmData:");
    }
    // Under a limit the room is the limit less what the process uses of it already.
    void limits()
    {
        QFETCH(int, resource);
        QFETCH(QByteArray, use);
        const qint64 used = statusBytes(use);
        QVERIFY(used > 0);
        const qint64 room = 64 * MB;
        SoftLimit limit(resource, rlim_t(used + room));
        QVERIFY(limit.ok);
        const qint64 available = MemoryBudget::availableBytes();
        // Reading /proc may map a little more in between.
        QVERIFY2(available <= room && available > room - 8 * MB, qPrintable(QString::number(available)));
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        QVERIFY(!MemoryBudget::enoughFor(room + 8 * MB, QStringLiteral("the image")));
        QCOMPARE(failed.count(), 1);
        QVERIFY(failed.at(0).at(0).toString().startsWith(
            QStringLiteral("Not enough memory for the image: 72 MB needed, ")));
    }

    // The control group's limit, as a container sets it: the files of a made-up group tree.
    // Each row lists files as "path=content" under the tree's root, the text taken for
    // /proc/self/cgroup, and the room expected (-1: no limit).
    void cgroupLimit_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QByteArray>("self");
        QTest::addColumn<qint64>("room");
        const QByteArray v2 = "0::/job\n";
        QTest::newRow("v2 limit less use") << QStringList{"cgroup.controllers=memory", "job/memory.max=104857600",
                                                          "job/memory.current=31457280"}
                                           << v2 << 70 * MB;
        QTest::newRow("v2 no limit") << QStringList{"cgroup.controllers=memory", "job/memory.max=max",
                                                    "job/memory.current=31457280"}
                                     << v2 << qint64(-1);
        // The group's parent sets the smaller room.
        QTest::newRow("v2 parent's limit") << QStringList{"cgroup.controllers=memory", "memory.max=max",
                                                          "a/memory.max=52428800", "a/memory.current=20971520",
                                                          "a/job/memory.max=104857600", "a/job/memory.current=10485760"}
                                           << QByteArray("0::/a/job\n") << 30 * MB;
        // Inside a container the group's own folder is the root.
        QTest::newRow("v2 container") << QStringList{"cgroup.controllers=memory", "memory.max=209715200\n",
                                                     "memory.current=10485760\n"}
                                      << QByteArray("0::/some/where/else\n") << 190 * MB;
        QTest::newRow("v2 used above the limit") << QStringList{"cgroup.controllers=memory", "memory.max=1048576",
                                                                "memory.current=2097152"}
                                                 << QByteArray("0::/\n") << qint64(0);
        QTest::newRow("v1 limit less use") << QStringList{"memory/grp/memory.limit_in_bytes=524288000",
                                                          "memory/grp/memory.usage_in_bytes=104857600"}
                                           << QByteArray("4:memory:/grp\n0::/\n") << 400 * MB;
        QTest::newRow("v1 with other controllers") << QStringList{"memory/grp/memory.limit_in_bytes=524288000",
                                                                  "memory/grp/memory.usage_in_bytes=0"}
                                                   << QByteArray("3:cpuset:/\n4:cpu,memory:/grp\n") << 500 * MB;
        QTest::newRow("v1 unlimited") << QStringList{"memory/memory.limit_in_bytes=9223372036854771712",
                                                     "memory/memory.usage_in_bytes=7370174464"}
                                      << QByteArray("4:memory:/x/y\n") << qint64(-1);
        QTest::newRow("no files") << QStringList{} << v2 << qint64(-1);
        QTest::newRow("a path out of the tree") << QStringList{"cgroup.controllers=memory", "memory.max=max",
                                                               "../memory.max=1048576"}
                                                << QByteArray("0::/../..\n") << qint64(-1);
    }
    void cgroupLimit()
    {
        QFETCH(QStringList, files);
        QFETCH(QByteArray, self);
        QFETCH(qint64, room);
        QTemporaryDir tree;
        const QString root = tree.filePath(QStringLiteral("fs/cgroup"));
        QVERIFY(QDir().mkpath(root));
        for (const QString &entry : files) {
            const int eq = entry.indexOf(QLatin1Char('='));
            const QString path = root + QLatin1Char('/') + entry.left(eq);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QVERIFY(writeTestFile(path, entry.mid(eq + 1).toUtf8()));
        }
        MemoryBudget::setCgroupForTest(root, self);
        QCOMPARE(MemoryBudget::cgroupRoom(), room);
        // The smallest figure decides: a container's limit below the system's free memory.
        if (room >= 0 && room < 1024 * MB) {
            const qint64 available = MemoryBudget::availableBytes();
            MemoryBudget::setCgroupForTest(QString(), QByteArray());
            QCOMPARE(available, room);
        }
        MemoryBudget::setCgroupForTest(QString(), QByteArray());
    }

    // A question about a whole lets nothing through: the pieces asked for after it still fit;
    // within a scope it is answered from the scope's figure, and a refusal from a fresh one.
    void wholeLetsNothingThrough()
    {
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        MemoryBudget::setAvailableForTest(10 * MB);
        const MemoryBudget::LoadScope scope;
        QVERIFY(MemoryBudget::enoughForAll(10 * MB, QStringLiteral("x")));
        QVERIFY(MemoryBudget::enoughForAll(10 * MB, QStringLiteral("x")));
        QVERIFY(MemoryBudget::enoughFor(6 * MB, QStringLiteral("x")));
        QCOMPARE(failed.count(), 0);
        // The 6 MB are in use now: the system's figure says 4 MB.
        MemoryBudget::setAvailableForTest(4 * MB);
        QVERIFY(MemoryBudget::enoughForAll(4 * MB, QStringLiteral("x")));
        QVERIFY(!MemoryBudget::enoughForAll(5 * MB, QStringLiteral("the stack")));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(),
                 QStringLiteral("Not enough memory for the stack: 5 MB needed, 4 MB available"));
        MemoryBudget::setAvailableForTest(-1);
    }
};

QTEST_GUILESS_MAIN(TestMemoryBudget)
#include "tst_memorybudget.moc"
