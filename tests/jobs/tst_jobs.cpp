// sorbentine-jobs on this machine: template and list errors, failing, hanging and killed
// tasks, resume and the lock, a stopped runner, and maps equal to a plain "-b -x" run.
#include "e2e/LcfReferences.h"
#include "example/ExampleData.h"
#include "jobs/JobsRun.h"
#include "jobs/RunFolder.h"
#include "jobs/TaskList.h"
#include "support/Hdf5Writer.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <hdf5.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

using namespace JobsRun;

// A 4-D Data Exchange file (energy, z, y, x) of slices 5 x 4 pixels, 60 energies, one image a
// gzip chunk; the chunk of slice `broken` at energy 20 is damaged.
constexpr int SW = 5, SH = 4, SN = 60, SZ = 4;
// Fills the samples with energy as the slowest index and x as the fastest, the order in which HDF5
// stores {SN, SZ, SH, SW}; swapping two loops would scramble the volume without an error. The
// result is that of closing the file.
bool writeVolume(const QString &file, int broken)
{
    hdf5fixture::Writer f(file);
    std::vector<double> v;
    for (int k = 0; k < SN; ++k)
        for (int z = 0; z < SZ; ++z)
            for (int y = 0; y < SH; ++y)
                for (int x = 0; x < SW; ++x) {
                    // The fraction a of the first reference depends on x and z, not on y: from 0.1
                    // at x = 0, z = 0 to 0.1 + 0.6 + 0.15 = 0.85 at x = 4, z = 3, so both
                    // references keep a positive share. The factor t varies by row, from 1.0 to
                    // 1.3. slicesRunAndGather() computes a again from the same formula, so the two
                    // must change together.
                    const double a = 0.1 + 0.15 * x + 0.05 * z, t = 1.0 + 0.1 * y;
                    // The energies run from 8900 in steps of 2 to 8900 + 2 x 59 = 9018. The same
                    // expression fills the energy axis below, and both must agree or the fit would
                    // compare the samples with the wrong points of the references.
                    const int e = 8900 + 2 * k;
                    // An exponential attenuation scaled by 60000, so that a transmission of up to
                    // 1 stays under 65535, the top of the unsigned 16-bit type it is stored in.
                    // Rounding moves a sample by at most half a count.
                    v.push_back(double(std::lround(60000 * std::exp(-t * (a * lcfR1(e) + (1 - a) * lcfR2(e))))));
                }
    // A chunk holds one image of one slice at one energy, 4 x 5 values, so that damage to one
    // chunk leaves the other slices readable.
    f.chunked("/exchange/data", {SN, SZ, SH, SW}, H5T_STD_U16LE, v, {1, 1, SH, SW}, true);
    // The chunk goes bad after the whole dataset is written, so the sizes and the other 239 of the
    // 60 x 4 chunks stay valid. The energy index 20 stands for 8940 eV.
    f.damageChunk("/exchange/data", {20, hsize_t(broken), 0, 0});
    std::vector<double> e;
    for (int k = 0; k < SN; ++k)
        e.push_back(8900 + 2 * k);
    // The energy axis is in eV, the unit the samples above were computed in.
    f.energies("/exchange/energy", e, "eV");
    return f.close();
}

// A dataset's values as doubles, with its sizes.
std::vector<double> readValues(const QString &file, const char *path, std::vector<hsize_t> *dims)
{
    // Stays empty when the file or the dataset cannot be opened, and dims is then left as the
    // caller passed it. Callers compare the sizes before they index into the values.
    std::vector<double> v;
    hid_t f = H5Fopen(QFile::encodeName(file).constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0)
        return v;
    hid_t set = H5Dopen2(f, path, H5P_DEFAULT);
    if (set >= 0) {
        hid_t space = H5Dget_space(set);
        // The rank has to be known first: the next call writes one size per dimension into the
        // array it is given and does not allocate it.
        dims->resize(size_t(H5Sget_simple_extent_ndims(space)));
        H5Sget_simple_extent_dims(space, dims->data(), nullptr);
        v.resize(size_t(H5Sget_simple_extent_npoints(space)));
        // HDF5 converts from the stored type to double while it reads, so the caller need not know
        // how a map was saved. The vector already has room for all points, the product of the
        // sizes.
        H5Dread(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
        H5Sclose(space);
        H5Dclose(set);
    }
    // Closed after the dataset and its space: with HDF5's default settings a file with open
    // objects stays open behind its closed id, and the tests write the same volume again later.
    H5Fclose(f);
    return v;
}

// The slice numbers that gather recorded as failed, as 64-bit integers. A file that does not open
// and a missing attribute both give an empty list, so a test should compare with the numbers it
// expects and not read emptiness as success.
std::vector<qint64> readFailedSlices(const QString &file)
{
    std::vector<qint64> v;
    hid_t f = H5Fopen(QFile::encodeName(file).constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0)
        return v;
    // Opened on the file's id, which for HDF5 means an attribute of the root group.
    hid_t a = H5Aopen(f, "failed_slices", H5P_DEFAULT);
    if (a >= 0) {
        hid_t space = H5Aget_space(a);
        v.resize(size_t(H5Sget_simple_extent_npoints(space)));
        H5Aread(a, H5T_NATIVE_INT64, v.data());
        H5Sclose(space);
        H5Aclose(a);
    }
    H5Fclose(f);
    return v;
}

// Runs the real sorbentine-jobs as a child process and judges it by its exit status, its output
// and the files it leaves in the run's folder; two tests call the run-folder and task-list
// functions directly as well. Across the tests 0 means that all tasks are done, 1 that something
// failed or is unfinished, and 2 that a signal stopped the runner. Tests that need a live runner
// start it with QProcess, wait for a state visible in /proc or in the folder, and then send a
// signal.
class TestJobs : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests of this object and removed with it. A run's folder in it remembers its
    // finished tasks, so each test takes output names of its own; a reused name would make the
    // runner skip work instead of doing it. Scripts such as hang.bat may be shared, since a test
    // writes them again before use.
    QTemporaryDir tmp;
    QString example; // the worked example's stacks and references

    QString path(const QString &rel) const { return tmp.filePath(rel); }

    // A list of stacks (folders made when missing) with an extra column.
    QString makeList(const QString &file, const QStringList &names, bool makeFolders = true)
    {
        // The stacks are written relative to the list, as "stacks/r1", with the label "label-r1".
        // There is no name column, so the tasks take their names from the last part of the stack's
        // path.
        QByteArray text = "stack\tlabel\n";
        for (const QString &n : names) {
            if (makeFolders)
                QDir().mkpath(path(QStringLiteral("stacks/") + n));
            text += "stacks/" + n.toUtf8() + "\tlabel-" + n.toUtf8() + "\n";
        }
        write(path(file), text);
        return path(file);
    }

    // The process ids of the children of pid.
    static QList<qint64> childrenOf(qint64 pid)
    {
        // Scans /proc and keeps the processes whose parent is pid. Grandchildren are not followed,
        // and the order is that of the directory, so a caller that needs one certain child has to
        // identify it by other means.
        QList<qint64> kids;
        QDirIterator it(QStringLiteral("/proc"));
        while (it.hasNext()) {
            it.next();
            bool ok = false;
            // Entries of /proc that are not processes, such as "meminfo", fail the conversion and
            // are passed over.
            const qint64 p = it.fileName().toLongLong(&ok);
            if (!ok)
                continue;
            // A process may end between the listing and this read. readAll() then returns nothing,
            // no ")" is found and the entry is skipped.
            const QByteArray stat = readAll(it.filePath() + QStringLiteral("/stat"));
            // The second field is the program's name in parentheses and may itself hold spaces or
            // ")". Counting fields from the last ")" keeps such a name from shifting them.
            const int close = stat.lastIndexOf(')');
            if (close < 0)
                continue;
            // Past ") " the fields start with the state, and the parent's id comes next: "42 (sh)
            // S 17 ..." leaves "S 17 ...", whose value 1 is 17.
            if (stat.mid(close + 2).split(' ').value(1).toLongLong() == pid)
                kids << p;
        }
        return kids;
    }

    // An environment whose sbatch is a shell script of body, in dir/bin.
    static QProcessEnvironment fakeSbatch(const QString &dir, const QByteArray &body)
    {
        // Lets the Slurm commands be tested without Slurm. The changed PATH lives in the returned
        // environment alone, so it takes effect when a test hands that to run().
        const QString bin = dir + QStringLiteral("/bin");
        QDir().mkpath(bin);
        write(bin + QStringLiteral("/sbatch"), "#!/bin/sh\n" + body);
        // Without the execute bit the search through PATH would pass over this script and could
        // reach a real sbatch on the machine.
        QFile::setPermissions(bin + QStringLiteral("/sbatch"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Put in front of the old PATH and not in its place: the first match wins, while the
        // script and the runner still find the system's other programs.
        env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        return env;
    }

    // Polls ready every 50 ms until it holds or ms have gone by. It is asked before the clock is
    // looked at, so a condition that already holds returns at once, and it can be called many
    // times, so it must bear repeating. No event loop runs meanwhile: a QProcess does not notice
    // here that its program has ended.
    static bool waitFor(const std::function<bool()> &ready, int ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (!ready()) {
            if (t.elapsed() > ms)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

private slots:
    // Qt Test calls this before the first test, and a failure here keeps the others from running,
    // so they may take the folder and the worked example for granted.
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        example = path(QStringLiteral("example"));
        QVERIFY(Example::write(example));
    }

    void templateAndListErrors_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("error");
        const QByteArray list = "stack\tlabel\nstacks/a\tx\nstacks/b\ty\n";
        // The bad placeholder stands after "quit", so the row also requires that the template is
        // checked as a whole and not just up to where it would end.
        QTest::newRow("unknown placeholder") << QByteArray("quit\n# ${STACK}\n# ${STAK}\n") << list
                                             << QStringLiteral("T.bat:3: unknown placeholder ${STAK}");
        // The list's columns serve as placeholders too, under their exact names: "label" exists
        // here, "Label" does not.
        QTest::newRow("a column's name is case-sensitive") << QByteArray("# ${Label}\n") << list
                                                            << QStringLiteral("T.bat:1: unknown placeholder ${Label}");
        QTest::newRow("slice without --slices") << QByteArray("\n\n# ${SLICE}\n") << list
                                                << QStringLiteral("T.bat:3: ${SLICE} needs --slices");
        QTest::newRow("unfinished placeholder") << QByteArray("# ${STACK\nquit\n") << list
                                                << QStringLiteral("T.bat:1: \"${\" without its \"}\"");
        QTest::newRow("no stack column") << QByteArray("quit\n") << QByteArray("folder\nstacks/a\n")
                                         << QStringLiteral("L.tsv:1: the list has no \"stack\" column");
        QTest::newRow("names made twice") << QByteArray("quit\n") << QByteArray("stack\nstacks/a\nother/a\n")
                                          << QStringLiteral("L.tsv:3: the name \"a\" is already the name of line 2");
        // Task folders are made under the run's folder by name, and ".." would lead to its parent.
        // The row after this one does the same with a path inside the name.
        QTest::newRow("a name leaving the folder") << QByteArray("quit\n") << QByteArray("stack\tname\nstacks/a\t..\n")
                                                   << QStringLiteral("L.tsv:2: \"..\" cannot be a task's folder name");
        QTest::newRow("a name with a slash") << QByteArray("quit\n") << QByteArray("stack\tname\nstacks/a\tx/../../y\n")
                                             << QStringLiteral("L.tsv:2: \"x/../../y\" cannot be a task's folder name");
        // The run keeps files of its own beside the task folders, among them slurm/, with the
        // job's id and what Slurm wrote; a task of that name would mix with them.
        QTest::newRow("a name of the run's own")
            << QByteArray("quit\n") << QByteArray("stack\tname\nstacks/a\tslurm\n")
            << QStringLiteral("L.tsv:2: \"slurm\" is the name of one of the run's own files");
        // The batch language ends a line at "#" and a quoted name at the next quote: such a name
        // or value would send a task's writes outside its folder.
        QTest::newRow("a name ending the line")
            << QByteArray("save_results_h5 \"${OUT}/results.h5\"\n")
            << QByteArray("stack\tname\nstacks/a\ttasks.tsv#x\n")
            << QStringLiteral("L.tsv:2: the name \"tasks.tsv#x\" holds \"#\", which a batch script cannot carry whole");
        QTest::newRow("a name ending a quote")
            << QByteArray("quit\n") << QByteArray("stack\tname\nstacks/a\tok\nstacks/b\tq\"uote\n")
            << QStringLiteral("L.tsv:3: the name \"q\"uote\" holds a quote, which a batch script cannot carry whole");
        QTest::newRow("a column's value ending a quote")
            << QByteArray("load \"${label}\"\n") << QByteArray("stack\tlabel\nstacks/a\tx\nstacks/b\tx\"y\n")
            << QStringLiteral("L.tsv:3: ${label}, \"x\"y\", holds a quote, which a batch script cannot carry whole");
        QTest::newRow("a column's value ending the line")
            << QByteArray("load \"${label}\"\n") << QByteArray("stack\tlabel\nstacks/a\tx#y\n")
            << QStringLiteral("L.tsv:2: ${label}, \"x#y\", holds \"#\"");
        // A missing cell is an error and not an empty value, which would otherwise fill ${label}
        // with nothing.
        QTest::newRow("a short row") << QByteArray("quit\n") << QByteArray("stack\tlabel\nstacks/a\n")
                                     << QStringLiteral("L.tsv:2: 1 columns where the header has 2");
        // A list of a header alone is refused as a whole, so its message carries no line number.
        QTest::newRow("no tasks") << QByteArray("quit\n") << QByteArray("stack\n")
                                  << QStringLiteral("L.tsv: the list has no tasks");
    }
    void templateAndListErrors()
    {
        // Any of these errors must be found before the first task starts: the exit status is 1,
        // the message is on the error output and the output folder does not exist, not even empty.
        QFETCH(QByteArray, script);
        QFETCH(QByteArray, list);
        QFETCH(QString, error);
        QTemporaryDir d;
        write(d.filePath(QStringLiteral("T.bat")), script);
        write(d.filePath(QStringLiteral("L.tsv")), list);
        const QString out = d.filePath(QStringLiteral("out"));
        // Script and list are given by bare names from inside the folder, which is why the
        // expected messages can begin with "T.bat:" and "L.tsv:" without a path.
        const Result r = run({QStringLiteral("run"), QStringLiteral("--script"), QStringLiteral("T.bat"),
                              QStringLiteral("--list"), QStringLiteral("L.tsv"), QStringLiteral("--out"), out},
                             60000, d.path());
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        // Nothing ran and nothing was written.
        QVERIFY(!QFileInfo::exists(out));
    }

    void slicesMakeOneTaskPerSlice()
    {
        // Checks how a range becomes tasks by calling sliceTasks() and fillTemplate() in this
        // process, without starting a program.
        QTemporaryDir d;
        // One byte that is not HDF5 is enough: making the tasks asks that the file exists, as
        // none.h5 shows below, and not that it can be read.
        write(d.filePath(QStringLiteral("vol.h5")), "x");
        QVector<JobTask> tasks;
        QString error;
        QVERIFY2(sliceTasks(d.filePath(QStringLiteral("vol.h5:8-10")), &tasks, &error), qPrintable(error));
        // Both ends of the range belong to it: 8-10 gives the slices 8, 9 and 10.
        QCOMPARE(tasks.size(), 3);
        // The number in the name is padded to the width of the largest one, 08 beside 10, so that
        // names sort in slice order. The stack's own "?slice=" below carries the plain number.
        QCOMPARE(tasks.at(0).name, QStringLiteral("vol_slice08"));
        QCOMPARE(tasks.at(2).stack, d.filePath(QStringLiteral("vol.h5?slice=10")));
        QStringList errors;
        // Task 1 is the middle one. Its slice is 9, its index counts from 0 and is therefore 1,
        // and its name keeps the padding, vol_slice09.
        const QString filled = fillTemplate(QStringLiteral("load ${STACK} ${SLICE} ${INDEX} ${NAME}\n"),
                                            QStringLiteral("T"), tasks.at(1), QStringLiteral("/o"), true, &errors);
        QVERIFY(errors.isEmpty());
        QCOMPARE(filled, QStringLiteral("load %1 9 1 vol_slice09\n").arg(d.filePath(QStringLiteral("vol.h5?slice=9"))));
        // A range that runs backwards, a file without a range and a range of a file that does not
        // exist are refused.
        for (const QString &bad :
             {QStringLiteral("vol.h5:3-1"), QStringLiteral("vol.h5"), QStringLiteral("none.h5:0-1")})
            QVERIFY2(!sliceTasks(d.filePath(bad), &tasks, &error), qPrintable(bad));
    }

    // One stack is missing: its task fails, the others complete, and the runner says 1.
    void aMissingStackFailsOnlyItsTask()
    {
        const QString list = path(QStringLiteral("missing.tsv"));
        // All three tasks use the worked example, so the name column is needed to keep them apart;
        // the middle one points to a folder "none" that does not exist.
        write(list, "stack\tname\n" + example.toUtf8() + "\tfirst\n" + example.toUtf8() + "/none\tmissing\n"
                        + example.toUtf8() + "\tthird\n");
        write(path(QStringLiteral("load.bat")), "load_I1_files_of_pattern NEW \"${STACK}/i1/\" *.tif\nquit\n");
        const QString out = path(QStringLiteral("out-missing"));
        const Result r = run({QStringLiteral("run"), QStringLiteral("--script"), path(QStringLiteral("load.bat")),
                              QStringLiteral("--list"), list, QStringLiteral("--out"), out, QStringLiteral("--jobs"),
                              QStringLiteral("2")});
        QCOMPARE(r.status, 1);
        // The summary keeps the order of the list, although with two jobs the tasks may finish in
        // another.
        QCOMPARE(summaryColumn(out, 1),
                 (QStringList {QStringLiteral("first"), QStringLiteral("missing"), QStringLiteral("third")}));
        QCOMPARE(summaryColumn(out, 2), (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0")}));
        // The status is text in the JSON as well, since it can be a word such as "timeout" in
        // place of an exit code.
        QCOMPARE(status(out, QStringLiteral("missing")).value(QStringLiteral("status")).toString(),
                 QStringLiteral("1"));
        // A line per finished task, with the count done.
        QCOMPARE(r.out.count(QStringLiteral("/3] ")), 3);
        // Which task ends last is not fixed, so just the final count is checked here.
        QVERIFY2(r.out.contains(QStringLiteral("[3/3] ")), qPrintable(r.out));
        // The task's own debug log is in its folder, and names the missing folder.
        const QByteArray log = readAll(out + QStringLiteral("/missing/Sorbentine/debug.log"));
        QVERIFY2(log.contains("none"), log.constData());
        const QJsonObject s = status(out, QStringLiteral("first"));
        QVERIFY(s.value(QStringLiteral("seconds")).toDouble() > 0);
        // In kilobytes: more than about 1 MB, which any loaded Qt program exceeds, so a field left
        // at 0 is noticed.
        QVERIFY(s.value(QStringLiteral("peak_memory_kb")).toDouble() > 1000);
        QVERIFY(!s.value(QStringLiteral("host")).toString().isEmpty());
        QVERIFY(QDateTime::fromString(s.value(QStringLiteral("start")).toString(), Qt::ISODateWithMs).isValid());
    }

    // Covers three ends that are not the task's own exit: the time limit, a signal to the program,
    // and a signal to the runner. They must stay distinguishable in the summary as "timeout",
    // "crashed" and "stopped".
    void hangingAndKilledTasks()
    {
        write(path(QStringLiteral("hang.bat")), hangingScript());
        const QString list = makeList(QStringLiteral("hang.tsv"), {QStringLiteral("h1")});
        const QString out = path(QStringLiteral("out-timeout"));
        // The script would spin for far longer than the two seconds allowed, so an ending of this
        // task is the runner's doing.
        const Result r = run({QStringLiteral("run"), QStringLiteral("--script"), path(QStringLiteral("hang.bat")),
                              QStringLiteral("--list"), list, QStringLiteral("--out"), out, QStringLiteral("--timeout"),
                              QStringLiteral("2")});
        QCOMPARE(r.status, 1);
        QCOMPARE(summaryColumn(out, 2), QStringList{QStringLiteral("timeout")});
        // At least the limit of 2 s, and well under 20 s, which leaves room for a busy machine
        // while still showing that the limit was enforced.
        const double seconds = status(out, QStringLiteral("h1")).value(QStringLiteral("seconds")).toDouble();
        QVERIFY2(seconds >= 2 && seconds < 20, qPrintable(QString::number(seconds)));

        // SIGKILL to the program: "crashed"; then SIGTERM to the runner: the other one "stopped".
        const QString list2 = makeList(QStringLiteral("hang2.tsv"), {QStringLiteral("k1"), QStringLiteral("k2")});
        const QString out2 = path(QStringLiteral("out-kill"));
        QProcess runner;
        // Started with QProcess and not through run(), which would wait for the end: the test has
        // to act while the tasks are spinning.
        runner.start(QStringLiteral(SORBENTINE_JOBS),
                     {QStringLiteral("run"), QStringLiteral("--script"), path(QStringLiteral("hang.bat")),
                      QStringLiteral("--list"), list2, QStringLiteral("--out"), out2, QStringLiteral("--jobs"),
                      QStringLiteral("2")});
        QVERIFY(runner.waitForStarted());
        QList<qint64> kids;
        // With --jobs 2 both tasks run at once, so two children mean that both have been started.
        QVERIFY(waitFor([&] { kids = childrenOf(runner.processId()); return kids.size() == 2; }));
        // Which task a child runs: its working folder.
        qint64 k1 = 0;
        // The children come in no useful order. Each program runs in its task's folder, so the
        // link /proc/PID/cwd ending in "/k1" picks the one to kill.
        for (qint64 kid : kids)
            if (QFileInfo(QStringLiteral("/proc/%1/cwd").arg(kid)).symLinkTarget().endsWith(QStringLiteral("/k1")))
                k1 = kid;
        QVERIFY(k1 > 0);
        // Gives the program half a second to get past its start, so that the signal meets a
        // running task.
        QThread::msleep(500);
        ::kill(pid_t(k1), SIGKILL);
        // The crash must be on record before the runner is told to stop; otherwise k1 could be
        // reported as "stopped" along with k2. The spinning k2 keeps the runner alive and its lock
        // held for the next check.
        QVERIFY(waitFor([&] { return QFileInfo::exists(out2 + QStringLiteral("/k1/status.json")); }));
        // A second runner over the same folder is refused while this one holds it.
        const Result second = run({QStringLiteral("run"), QStringLiteral("--script"), path(QStringLiteral("hang.bat")),
                                   QStringLiteral("--list"), list2, QStringLiteral("--out"), out2});
        QCOMPARE(second.status, 1);
        // The message names the process that holds the folder. The expected text ends right after
        // the process id, so what follows it inside the parentheses is not fixed here.
        QVERIFY2(second.err.contains(QStringLiteral("in use by another runner (process %1").arg(runner.processId())),
                 qPrintable(second.err));
        // Kept in a variable because QProcess reports 0 as the process id once the program has
        // ended.
        const qint64 runnerPid = runner.processId();
        ::kill(pid_t(runnerPid), SIGTERM);
        QVERIFY(runner.waitForFinished(30000));
        // A normal exit shows that the runner caught SIGTERM and wound up by itself; a process
        // ended by the signal would be a CrashExit. The code 2 sets a stopped run apart from one
        // with failures, 1.
        QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
        QCOMPARE(runner.exitCode(), 2);
        QCOMPARE(summaryColumn(out2, 2), (QStringList{QStringLiteral("crashed"), QStringLiteral("stopped")}));
        // Every program it started has ended.
        for (qint64 kid : kids)
            QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1/cwd").arg(kid)));
        // A runner that stops in an orderly way gives its folder back, so the next one need not
        // judge whether the lock is stale.
        QVERIFY(!QFileInfo::exists(out2 + QStringLiteral("/.lock")));
    }

    // A runner killed outright (kill -9, the OOM killer) takes its programs with it; while they
    // run, the task's folder names their host and process.
    void aKilledRunnerLeavesNoTask()
    {
        write(path(QStringLiteral("hang.bat")), hangingScript());
        const QString list = makeList(QStringLiteral("orphan.tsv"), {QStringLiteral("o1")});
        const QString out = path(QStringLiteral("out-orphan"));
        // Declared before the QProcess, so it is destroyed after it: the runner is ended first,
        // and then the Reaper ends whatever of the recorded processes is left, also when a check
        // fails halfway.
        Reaper reaper;
        QProcess runner;
        runner.start(QStringLiteral(SORBENTINE_JOBS),
                     {QStringLiteral("run"), QStringLiteral("--script"), path(QStringLiteral("hang.bat")),
                      QStringLiteral("--list"), list, QStringLiteral("--out"), out});
        QVERIFY(runner.waitForStarted());
        reaper.add(runner.processId());
        QList<qint64> kids;
        // Both conditions are needed: the child can be visible before running.json is, and the
        // checks below read that file.
        QVERIFY(waitFor([&] {
            kids = childrenOf(runner.processId());
            return kids.size() == 1 && QFileInfo::exists(out + QStringLiteral("/o1/running.json"));
        }));
        reaper.add(kids.first());
        const QJsonObject running = QJsonDocument::fromJson(readAll(out + QStringLiteral("/o1/running.json"))).object();
        // JSON numbers are doubles, which hold a process id exactly; it is turned back into an
        // integer for the comparison.
        QCOMPARE(qint64(running.value(QStringLiteral("pid")).toDouble()), kids.first());
        QCOMPARE(running.value(QStringLiteral("host")).toString(), QSysInfo::machineHostName());
        ::kill(pid_t(runner.processId()), SIGKILL);
        // SIGKILL cannot be caught, so the runner has no chance to end its task itself. Waiting
        // here also collects the runner, so that it does not linger as a zombie.
        QVERIFY(runner.waitForFinished(10000));
        // The link cwd is tested and not /proc/PID itself: a program that has ended but has not
        // been collected by its new parent keeps its entry in /proc, while its cwd no longer leads
        // anywhere.
        QVERIFY2(waitFor([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1/cwd").arg(kids.first())); }, 10000),
                 "the task's program outlived its runner");
    }

    // A program still running in a task's folder (of a runner that is gone) is neither started
    // again beside it nor counted failed, by run and by status.
    void aStillRunningTaskIsLeftAlone()
    {
        // Lets a run finish first, so that the folder is complete, and then turns the task "alive"
        // back into one whose program is still running. The task "done" stays finished as the
        // control.
        write(path(QStringLiteral("quick.bat")), quickScript());
        const QString list = makeList(QStringLiteral("alive.tsv"), {QStringLiteral("alive"), QStringLiteral("done")});
        const QString out = path(QStringLiteral("out-alive"));
        const QStringList args {QStringLiteral("run"),
                                QStringLiteral("--script"),
                                path(QStringLiteral("quick.bat")),
                                QStringLiteral("--list"),
                                list,
                                QStringLiteral("--out"),
                                out};
        QCOMPARE(run(args).status, 0);
        // The program of "alive" as a runner killed before the parent-death signal would leave it.
        Reaper reaper;
        // A sleep of 60 s plays the task's program: it outlasts the checks, and it is started in
        // the task's folder as the runner's own programs are.
        QProcess program;
        program.setWorkingDirectory(out + QStringLiteral("/alive"));
        program.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(program.waitForStarted());
        // Has to come after the start: before it the process id is 0, and the Reaper reads the
        // process's start time at this moment.
        reaper.add(program.processId());
        // With a status the task would count as done, and the question whether it is still running
        // would not arise.
        QFile::remove(out + QStringLiteral("/alive/status.json"));
        // Rebuilds the record that a runner leaves beside a running task. The host matters as much
        // as the process id, which means something on that machine alone.
        QJsonObject running;
        running.insert(QStringLiteral("name"), QStringLiteral("alive"));
        running.insert(QStringLiteral("host"), QSysInfo::machineHostName());
        running.insert(QStringLiteral("pid"), double(program.processId()));
        running.insert(QStringLiteral("attempt"), 1);
        write(out + QStringLiteral("/alive/running.json"), QJsonDocument(running).toJson());
        // Kept to show that the refused task was not started: a second program in this folder
        // would write its output anew.
        const QByteArray output = readAll(out + QStringLiteral("/alive/output.txt"));

        // The same command as before. One task is not finished, so the run cannot report 0, yet it
        // must not call that task failed either.
        Result r = run(args);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.out.contains(QStringLiteral("alive: still running (process %1 on %2): not started again")
                                    .arg(program.processId())
                                    .arg(QSysInfo::machineHostName())),
                 qPrintable(r.out));
        QCOMPARE(summaryColumn(out, 2), (QStringList {QStringLiteral("running"), QStringLiteral("0")}));
        QCOMPARE(readAll(out + QStringLiteral("/alive/output.txt")), output);
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/alive/status.json")));
        // The status command works the state out again and rewrites the summary, so the same
        // columns are read once more after it.
        QCOMPARE(run({QStringLiteral("status"), QStringLiteral("--out"), out}).status, 1);
        QCOMPARE(summaryColumn(out, 2), (QStringList {QStringLiteral("running"), QStringLiteral("0")}));
        // Column 7 is the host. The running task has no status.json, so its host has to come from
        // running.json.
        QCOMPARE(summaryColumn(out, 7), (QStringList {QSysInfo::machineHostName(), QSysInfo::machineHostName()}));

        // Once it has gone (or its process id belongs to another program), the task runs again.
        program.kill();
        // Also collects the ended program. Until then it would keep its process id as a zombie and
        // could still look alive to the runner.
        QVERIFY(program.waitForFinished(10000));
        // running.json is still there, but its process is gone: the task is now "no status", and
        // the next run starts it again and removes the file.
        QCOMPARE(run({QStringLiteral("status"), QStringLiteral("--out"), out}).status, 1);
        QCOMPARE(summaryColumn(out, 2), (QStringList {QStringLiteral("no status"), QStringLiteral("0")}));
        QCOMPARE(run(args).status, 0);
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/alive/running.json")));
    }

    // A task killed by its time limit runs again up to --retries times, and its attempt is
    // kept; retry-failed runs again only the tasks whose last end was a failure.
    void retriesAndRetryFailed()
    {
        write(path(QStringLiteral("hang.bat")), hangingScript());
        const QString list = makeList(QStringLiteral("retry.tsv"), {QStringLiteral("t1")});
        const QString out = path(QStringLiteral("out-retry"));
        // With a limit of 1 s and one retry the task is started twice, and both attempts run into
        // the limit.
        Result r = run({QStringLiteral("run"), QStringLiteral("--script"), path(QStringLiteral("hang.bat")),
                        QStringLiteral("--list"), list, QStringLiteral("--out"), out, QStringLiteral("--timeout"),
                        QStringLiteral("1"), QStringLiteral("--retries"), QStringLiteral("1")});
        QCOMPARE(r.status, 1);
        // The first attempt is not announced as an end: a task gets one progress line, after its
        // last attempt.
        QCOMPARE(r.out.count(QStringLiteral("] t1: timeout")), 1);
        QCOMPARE(status(out, QStringLiteral("t1")).value(QStringLiteral("attempt")).toInt(), 2);
        QCOMPARE(summaryColumn(out, 2), QStringList {QStringLiteral("timeout")});
        QCOMPARE(summaryColumn(out, 8), QStringList {QStringLiteral("2")});
        // Pins the columns that the tests address by number through summaryColumn(): 1 is the
        // name, 2 the status, 7 the host and 8 the attempt. A column put in between would shift
        // them.
        QCOMPARE(readAll(out + QStringLiteral("/summary.tsv")).split('\n').first(),
                 QByteArray("index\tname\tstatus\tseconds\tstart\tend\tpeak_memory_kb\thost\tattempt"));

        // One task fails (its stack is missing), one succeeds, one never ran.
        const QString list2 = path(QStringLiteral("refail.tsv"));
        write(list2,
              "stack\tname\n" + example.toUtf8() + "\tgood\n" + example.toUtf8() + "/none\tbad\n" + example.toUtf8()
                  + "\tlater\n");
        write(path(QStringLiteral("load.bat")), "load_I1_files_of_pattern NEW \"${STACK}/i1/\" *.tif\nquit\n");
        const QString out2 = path(QStringLiteral("out-refail"));
        QCOMPARE(run({QStringLiteral("run"), QStringLiteral("--script"), path(QStringLiteral("load.bat")),
                      QStringLiteral("--list"), list2, QStringLiteral("--out"), out2})
                     .status,
                 1);
        // Makes "later" look like a task that never ran. It has no failure on record, so
        // retry-failed must leave it alone, where a plain run would start it.
        QFile::remove(out2 + QStringLiteral("/later/status.json"));
        // The end time serves as a fingerprint: if it is unchanged afterwards, the task was not
        // run again.
        const QString goodEnd = status(out2, QStringLiteral("good")).value(QStringLiteral("end")).toString();
        // The output folder is enough for this command; script and list are not given again. The
        // stack of "bad" is still missing, so it fails once more and the status is 1.
        r = run({QStringLiteral("retry-failed"), QStringLiteral("--out"), out2});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out.count(QStringLiteral("] bad: 1")), 1);
        QVERIFY2(!r.out.contains(QStringLiteral("later")) && !r.out.contains(QStringLiteral("good")),
                 qPrintable(r.out));
        // The count goes on across commands: attempt 1 belonged to the first run, attempt 2 to
        // this one.
        QCOMPARE(status(out2, QStringLiteral("bad")).value(QStringLiteral("attempt")).toInt(), 2);
        QCOMPARE(status(out2, QStringLiteral("good")).value(QStringLiteral("end")).toString(), goodEnd);
        QCOMPARE(summaryColumn(out2, 2),
                 (QStringList {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("no status")}));
        // A task without a status has no attempt either, so its cell is empty and not 0.
        QCOMPARE(summaryColumn(out2, 8), (QStringList {QStringLiteral("1"), QStringLiteral("2"), QString()}));

        // As a Slurm array: only the failed one is submitted.
        QTemporaryDir d;
        // The fake sbatch answers with the job id 55. With --mem given there is no note about
        // memory to print, so the output is that id alone.
        r = run({QStringLiteral("retry-failed"), QStringLiteral("--out"), out2, QStringLiteral("--slurm"),
                 QStringLiteral("--mem"), QStringLiteral("2G")},
                60000, QString(), fakeSbatch(d.path(), "echo 55\n"));
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral("55\n"));
        // Array numbers count the submitted tasks and not those of the run: array task 0 stands
        // for task 1 of the list, "bad". The task command needs this file to find out which task
        // it is.
        QCOMPARE(readAll(out2 + QStringLiteral("/jobs.index")), QByteArray("array\tindex\tname\n0\t1\tbad\n"));

        // An array task that Slurm requeued (its node lost) is the task's next attempt.
        QProcessEnvironment requeued = QProcessEnvironment::systemEnvironment();
        // Slurm sets this variable for a job that it has started again; 1 means one restart.
        requeued.insert(QStringLiteral("SLURM_RESTART_COUNT"), QStringLiteral("1"));
        // The index 0 is the array's, which jobs.index leads to "bad".
        r = run({QStringLiteral("task"), QStringLiteral("--out"), out2, QStringLiteral("--index"), QStringLiteral("0")},
                60000, QString(), requeued);
        QCOMPARE(r.status, 1);
        // One start and one restart make attempt 2. Counting on from the 2 that retry-failed left
        // would give 3.
        QCOMPARE(status(out2, QStringLiteral("bad")).value(QStringLiteral("attempt")).toInt(), 2);
        QVERIFY(!QFileInfo::exists(out2 + QStringLiteral("/bad/running.json")));
    }

    // An sbatch that fails, or prints no job id, fails the command with what it said and leaves
    // nothing marked as submitted.
    void failedSubmissions_data()
    {
        // A row is the body of the fake sbatch and the message expected from it. The submission
        // fails by exit status, by silence and by output that is not a job id.
        QTest::addColumn<QByteArray>("sbatch");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused") << QByteArray(
            "echo 'sbatch: error: Batch job submission failed: Invalid partition name specified' >&2\nexit 1\n")
                                 << QStringLiteral("sbatch did not submit the array: sbatch: error: Batch job "
                                                   "submission failed: Invalid partition name specified");
        QTest::newRow("silent") << QByteArray("exit 0\n")
                                << QStringLiteral("sbatch did not submit the array: it printed no job id");
        QTest::newRow("no job id") << QByteArray("echo 'sbatch: queue full, try later'\nexit 0\n")
                                   << QStringLiteral("sbatch did not submit the array: sbatch: queue full, try later");
        // The number looks like a job id, but the exit status decides: an id printed by a failed
        // sbatch is not taken as a submission.
        QTest::newRow("an id, then a failure")
            << QByteArray("echo 123\nexit 1\n") << QStringLiteral("sbatch did not submit the array: it ended with 1");
    }
    void failedSubmissions()
    {
        QFETCH(QByteArray, sbatch);
        QFETCH(QString, error);
        QTemporaryDir d;
        const QProcessEnvironment env = fakeSbatch(d.path(), sbatch);
        write(d.filePath(QStringLiteral("T.bat")), quickScript());
        QDir().mkpath(d.filePath(QStringLiteral("stacks/a")));
        write(d.filePath(QStringLiteral("L.tsv")), "stack\nstacks/a\n");
        const QString out = d.filePath(QStringLiteral("out"));
        // The runner is given the environment in which the fake sbatch is found first.
        const Result r
            = run({QStringLiteral("slurm"), QStringLiteral("--script"), d.filePath(QStringLiteral("T.bat")),
                   QStringLiteral("--list"), d.filePath(QStringLiteral("L.tsv")), QStringLiteral("--out"), out},
                  60000, d.path(), env);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        // slurm/job holds the id after a successful submission. If it existed here, later commands
        // would look for the output of a job that was never accepted.
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/slurm/job")));
        // No line of the output may be a bare number, since that is how a successful submission
        // hands its id to a calling script. The multiline option makes ^ and $ match at each line
        // and not just at the ends of the text.
        QVERIFY2(
            !QRegularExpression(QStringLiteral("^\\d+$"), QRegularExpression::MultilineOption).match(r.out).hasMatch(),
            qPrintable(r.out));
        // The folder is a valid run despite the failure: status can read it and finds a task that
        // has not run.
        QCOMPARE(run({QStringLiteral("status"), QStringLiteral("--out"), out}).status, 1);
        QCOMPARE(summaryColumn(out, 2), QStringList {QStringLiteral("no status")});
    }

    // The array asks for 3 x its largest stack of memory, at least 1 GB, unless told, and asks
    // Slurm to run a task again whose node was lost.
    void aSubmissionAsksForMemory_data()
    {
        // A row is the size of the largest stack, extra options, the line expected in the batch
        // script and the note expected after the job id; an empty value means that there must be
        // none.
        QTest::addColumn<qint64>("stackBytes");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("mem");
        QTest::addColumn<QString>("said");
        // 3 x 1000 bytes is far below the minimum, so 1024 MB are asked for.
        QTest::newRow("a small stack") << qint64(1000) << QStringList() << QByteArray("#SBATCH --mem=1024M\n")
                                       << QStringLiteral("asked for 1024 MB of memory a task");
        // 2^30 bytes are 1024 MB, and three times that is 3072 MB.
        QTest::newRow("a stack of 1 GB") << (qint64(1) << 30) << QStringList() << QByteArray("#SBATCH --mem=3072M\n")
                                         << QStringLiteral("asked for 3072 MB of memory a task");
        // A size given by the user is passed on as written, "8G", and replaces the estimate; there
        // is then nothing to tell.
        QTest::newRow("--mem") << (qint64(1) << 30) << QStringList {QStringLiteral("--mem"), QStringLiteral("8G")}
                               << QByteArray("#SBATCH --mem=8G\n") << QString();
        // Memory asked for per CPU and memory per node exclude each other in Slurm, so an option
        // of that kind must suppress the runner's own --mem line.
        QTest::newRow("--mem through sbatch")
            << (qint64(1) << 30) << QStringList {QStringLiteral("--sbatch-arg"), QStringLiteral("--mem-per-cpu=2G")}
            << QByteArray() << QString();
    }
    void aSubmissionAsksForMemory()
    {
        QFETCH(qint64, stackBytes);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, mem);
        QFETCH(QString, said);
        QTemporaryDir d;
        // This sbatch also writes its arguments to a file, so that the test can tell what was on
        // the command line from what is in the script.
        const QProcessEnvironment env
            = fakeSbatch(d.path(), "echo \"$@\" > " + d.filePath(QStringLiteral("args")).toUtf8() + "\necho 77\n");
        write(d.filePath(QStringLiteral("T.bat")), quickScript());
        // A stack of a sparse file: its size without its blocks.
        QDir().mkpath(d.filePath(QStringLiteral("stacks/a")));
        QFile big(d.filePath(QStringLiteral("stacks/a/big.tif")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(stackBytes));
        big.close();
        // An empty second stack: if the estimate took the mean of the stacks instead of the
        // largest, the 1 GB row would come out at 1536 MB.
        QDir().mkpath(d.filePath(QStringLiteral("stacks/b")));
        write(d.filePath(QStringLiteral("L.tsv")), "stack\nstacks/a\nstacks/b\n");
        const QString out = d.filePath(QStringLiteral("out"));
        const Result r = run(QStringList {QStringLiteral("slurm"), QStringLiteral("--script"),
                                          d.filePath(QStringLiteral("T.bat")), QStringLiteral("--list"),
                                          d.filePath(QStringLiteral("L.tsv")), QStringLiteral("--out"), out}
                                 + options,
                             60000, d.path(), env);
        QCOMPARE(r.status, 0);
        // The id has the first line to itself and the note follows, so a script can read the id
        // from the first line in either case.
        QVERIFY2(r.out.startsWith(QStringLiteral("77\n") + said), qPrintable(r.out));
        if (said.isEmpty())
            QCOMPARE(r.out, QStringLiteral("77\n"));
        const QByteArray sbatch = readAll(out + QStringLiteral("/jobs.sbatch"));
        // The search for "--mem" would match --mem-per-cpu as well, so an option given through
        // --sbatch-arg must not appear in the batch script.
        if (mem.isEmpty())
            QVERIFY2(!sbatch.contains("--mem"), sbatch.constData());
        else
            QVERIFY2(sbatch.contains(mem), sbatch.constData());
        QVERIFY(sbatch.contains("#SBATCH --requeue\n"));
        // The counterpart of a failed submission: the id is stored, and the files of the array's
        // tasks are later found by it.
        QCOMPARE(readAll(out + QStringLiteral("/slurm/job")), QByteArray("77\n"));
        // One array: its range is the script's own.
        QVERIFY(!readAll(d.filePath(QStringLiteral("args"))).contains("--array"));
    }

    // A name longer than a file name may be says why its folder cannot be made.
    void aTooLongNameSaysWhy()
    {
        QTemporaryDir d;
        write(d.filePath(QStringLiteral("T.bat")), quickScript());
        QDir().mkpath(d.filePath(QStringLiteral("stacks/a")));
        // 256 bytes is one more than the 255 that Linux file systems commonly allow for a name.
        const QByteArray name(256, 'n');
        write(d.filePath(QStringLiteral("L.tsv")), "stack\tname\nstacks/a\t" + name + "\n");
        const Result r = run({QStringLiteral("run"), QStringLiteral("--script"), d.filePath(QStringLiteral("T.bat")),
                              QStringLiteral("--list"), d.filePath(QStringLiteral("L.tsv")), QStringLiteral("--out"),
                              d.filePath(QStringLiteral("out"))});
        QCOMPARE(r.status, 1);
        // The reason is compared with this system's own text for the error, so the check does not
        // depend on the wording or language of the C library.
        QVERIFY2(r.err.contains(QStringLiteral("cannot make the folder %1/%2: %3")
                                    .arg(d.filePath(QStringLiteral("out")), QString::fromLatin1(name),
                                         QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)))),
                 qPrintable(r.err));
    }

    // A stopped runner leaves the finished tasks as they are and starts no more.
    void sigtermLeavesFinishedTasks()
    {
        // One task at a time: m1 ends at once, m2 spins, m3 waits its turn.
        const QString list = path(QStringLiteral("mixed.tsv"));
        // The column "turns" feeds the loop count of the template, so one script gives two tasks
        // that end at once and one that keeps spinning between them.
        write(list, "stack\tturns\nstacks/m1\t1\nstacks/m2\t999999999\nstacks/m3\t1\n");
        write(path(QStringLiteral("mixed.bat")), "# ${STACK}\n:for spin @i@ 1 ${turns}\n:next spin\nquit\n");
        for (const char *n : {"m1", "m2", "m3"})
            QDir().mkpath(path(QStringLiteral("stacks/") + QLatin1String(n)));
        const QString out = path(QStringLiteral("out-term"));
        QProcess runner;
        runner.start(QStringLiteral(SORBENTINE_JOBS),
                     {QStringLiteral("run"), QStringLiteral("--script"), path(QStringLiteral("mixed.bat")),
                      QStringLiteral("--list"), list, QStringLiteral("--out"), out, QStringLiteral("--jobs"),
                      QStringLiteral("1")});
        QVERIFY(runner.waitForStarted());
        // With one job at a time, a finished m1 and a single child together mean that m2 is the
        // one running. Between two tasks there may be no child for a moment, so neither sign is
        // enough alone.
        QVERIFY(waitFor([&] {
            return QFileInfo::exists(out + QStringLiteral("/m1/status.json"))
                && childrenOf(runner.processId()).size() == 1;
        }));
        // Lets m2 get into its loop before the stop. The signal that follows is SIGINT, where
        // hangingAndKilledTasks() sends SIGTERM; both must end with status 2.
        QThread::msleep(300);
        ::kill(pid_t(runner.processId()), SIGINT);
        QVERIFY(runner.waitForFinished(30000));
        QCOMPARE(runner.exitCode(), 2);
        // The one in flight is stopped, the others never started.
        QCOMPARE(summaryColumn(out, 2),
                 (QStringList {QStringLiteral("0"), QStringLiteral("stopped"), QStringLiteral("no status")}));
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/m3/status.json")));
    }

    // Follows one folder through five runs: the first, one with nothing to do, one after a failure
    // and a change, one with --force and one that meets a stale lock. End times tell which tasks
    // ran.
    void resumeRunsWhatIsMissing()
    {
        // The label is part of the script, so a change of that column in the list changes the
        // filled script of its task and of no other.
        write(path(QStringLiteral("quick.bat")), "# ${label}\n" + quickScript());
        const QString list
            = makeList(QStringLiteral("quick.tsv"), {QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")});
        const QString out = path(QStringLiteral("out-resume"));
        const QStringList args{QStringLiteral("run"), QStringLiteral("--script"), path(QStringLiteral("quick.bat")),
                               QStringLiteral("--list"), list, QStringLiteral("--out"), out};
        Result r = run(args);
        QCOMPARE(r.status, 0);
        QCOMPARE(summaryColumn(out, 2), (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
        // The end times of the three tasks, in order. A task that ran again has a later one; one
        // that was skipped keeps its old one to the character.
        auto ends = [&] {
            QStringList e;
            for (const QString &n : {QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")})
                e << status(out, n).value(QStringLiteral("end")).toString();
            return e;
        };
        const QStringList first = ends();

        // Nothing missing: nothing runs.
        r = run(args);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(QStringLiteral("3 of 3 tasks already done")), qPrintable(r.out));
        QCOMPARE(ends(), first);

        // A failed task and a changed script run again, the rest not.
        QJsonObject s = status(out, QStringLiteral("r1"));
        // Fakes a failure of r1 by editing its record. Its script stays the same, so the status
        // alone must cause the new run.
        s.insert(QStringLiteral("status"), QStringLiteral("1"));
        write(out + QStringLiteral("/r1/status.json"), QJsonDocument(s).toJson());
        // Changes the label of r2 and leaves r1 and r3 as they were. The status of r2 is still 0,
        // so the changed script alone must cause its new run.
        write(list, "stack\tlabel\nstacks/r1\tlabel-r1\nstacks/r2\tchanged\nstacks/r3\tlabel-r3\n");
        r = run(args);
        QCOMPARE(r.status, 0);
        QStringList now = ends();
        QVERIFY(now.at(0) != first.at(0));
        QVERIFY(now.at(1) != first.at(1));
        QCOMPARE(now.at(2), first.at(2));
        // The filled script is kept in the task's folder, and it must be the new one, or the next
        // run would see the same difference again.
        QVERIFY(readAll(out + QStringLiteral("/r2/task.bat")).contains("# changed"));

        // --force runs them all.
        r = run(args + QStringList{QStringLiteral("--force")});
        QCOMPARE(r.status, 0);
        const QStringList forced = ends();
        // Compared with the run just before and not with the first: r3 had kept its first end time
        // until now.
        for (int k = 0; k < 3; ++k)
            QVERIFY(forced.at(k) != now.at(k));

        // A lock left by a runner that is gone does not hold the folder.
        write(out + QStringLiteral("/.lock"),
              "999999999\nsorbentine-jobs\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        // The process id in the lock is beyond what Linux gives out, so no process can have it.
        // The host is this machine, which lets the runner tell that the owner is gone.
        r = run(args);
        QCOMPARE(r.status, 0);
    }

    // The maps of a task equal those of the program run by hand on the same script.
    void mapsEqualAPlainRun()
    {
        // Reads its inputs through ${STACK} and writes its results through ${OUT}, so the filled
        // script holds full paths and can be run outside the runner.
        write(path(QStringLiteral("lcf.bat")),
              "eng_by_name_i1\neng_by_name_i0\nUse_I0 1\n"
              "load_I0_files_of_pattern NEW \"${STACK}/i0/\" *.tif\n"
              "load_I1_files_of_pattern NEW \"${STACK}/i1/\" *.tif\n"
              "set_band_w 1\nset_band_h 1\n"
              "analyzer_select_analysis_mode 0\nanalyzer_set_LCF_mode 0\n"
              "analyzer_set_LCF_std 0 1 0 \"${STACK}/refA_metal.dat\" 0\n"
              "analyzer_set_LCF_std 1 1 0 \"${STACK}/refB_oxide.dat\" 0\n"
              "analyzer_exec_LCF\n"
              "analyzer_select_image 0\n"
              "save_data_float \"${OUT}/fraction\"\n"
              "save_results_h5 \"${OUT}/results.h5\"\n"
              "quit\n");
        const QString list = path(QStringLiteral("lcf.tsv"));
        // The stack is given relative to the list and run() gets no working folder, so the images
        // are found when the path is taken from the list's folder. The name "cu" replaces
        // "example" as the task's folder.
        write(list, "stack\tname\nexample\tcu\n");
        const QString out = path(QStringLiteral("out-lcf"));
        // The plain run below is given no --threads option, so the comparison byte by byte also
        // holds across a possible difference in thread count.
        const Result r = run({QStringLiteral("run"), QStringLiteral("--script"), path(QStringLiteral("lcf.bat")),
                              QStringLiteral("--list"), list, QStringLiteral("--out"), out, QStringLiteral("--threads"),
                              QStringLiteral("2")});
        QCOMPARE(r.status, 0);

        // The same filled script by hand, in a folder of its own with the same name.
        const QString script = out + QStringLiteral("/cu/task.bat");
        const QString plain = path(QStringLiteral("plain/cu"));
        QDir().mkpath(plain);
        QByteArray text = readAll(script);
        // The filled script names the task's folder in full. Without this replacement the plain
        // run would write over the task's results, and the files would then be compared with
        // themselves.
        text.replace(out.toUtf8() + "/cu/", plain.toUtf8() + "/");
        write(plain + QStringLiteral("/task.bat"), text);
        QProcess p;
        p.setWorkingDirectory(plain);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The program needs no display this way, and the data folder set next keeps what it writes
        // for its user inside the test's folder.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), plain);
        p.setProcessEnvironment(env);
        p.start(
            QStringLiteral(SORBENTINE_PROGRAM),
            {QStringLiteral("-e"), QStringLiteral("-b"), plain + QStringLiteral("/task.bat"), QStringLiteral("-x")});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        const QStringList maps = QDir(out + QStringLiteral("/cu")).entryList({QStringLiteral("fraction*.tif")});
        // Without this check a run that wrote no maps would pass, as the loop below would have
        // nothing to compare.
        QVERIFY(!maps.isEmpty());
        for (const QString &m : maps) {
            const QByteArray a = readAll(out + QStringLiteral("/cu/") + m);
            // readAll() gives the same empty bytes for a missing file, so two absent maps would
            // count as equal.
            QVERIFY2(!a.isEmpty(), qPrintable(m));
            QVERIFY2(a == readAll(plain + QLatin1Char('/') + m), qPrintable(m));
        }
        // The results file keeps its objects' times, so two runs differ in those bytes: its
        // contents are compared, as h5dump shows them (when it is installed).
        const QString h5dump = QStandardPaths::findExecutable(QStringLiteral("h5dump"));
        // The maps have been compared by now; without h5dump the test ends here and passes.
        if (h5dump.isEmpty())
            return;
        // Run inside the folder with the bare file name: h5dump prints the name it was given, and
        // a full path would make equal files differ.
        auto dump = [&](const QString &folder) {
            QProcess d;
            d.setWorkingDirectory(folder);
            d.start(h5dump, {QStringLiteral("results.h5")});
            d.waitForFinished(60000);
            return d.readAllStandardOutput();
        };
        const QByteArray a = dump(out + QStringLiteral("/cu"));
        // Rules out that both dumps are equal because both are empty or failed.
        QVERIFY(a.contains("DATASET"));
        QCOMPARE(a, dump(plain));
    }
    // A --slices run of a 4-D file with a damaged slice, gathered into one volume.
    void slicesRunAndGather()
    {
        // Turns off HDF5's printing of its error stack for the rest of this process. Some probes
        // below may fail as part of the test and are judged by their return values.
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        const QString vol = path(QStringLiteral("vol.h5"));
        QVERIFY(writeVolume(vol, 2));
        // The references are the two curves that the volume was mixed from, so the right answer of
        // the fit is known beforehand.
        QVERIFY(writeLcfReference(path(QStringLiteral("r1.dat")), lcfR1, SN));
        QVERIFY(writeLcfReference(path(QStringLiteral("r2.dat")), lcfR2, SN));
        // ${STACK} is here "vol.h5?slice=N", a file and not a folder, so the references are named
        // by their own full paths. The results must be saved as results.h5 in ${OUT}, the file
        // that is gathered later.
        write(path(QStringLiteral("slice.bat")),
              "Use_I0 0\nload_I1_files NEW \"${STACK}\"\n"
              "analyzer_set_LCF_std 0 1 0 \"" + path(QStringLiteral("r1.dat")).toUtf8() + "\" 0\n"
              "analyzer_set_LCF_std 1 1 0 \"" + path(QStringLiteral("r2.dat")).toUtf8() + "\" 0\n"
              "analyzer_select_analysis_mode 0\nanalyzer_set_LCF_mode 0\nset_band_w 0\nset_band_h 0\n"
              "analyzer_exec_LCF\n# slice ${SLICE}\nsave_results_h5 \"${OUT}/results.h5\"\nquit\n");
        const QString out = path(QStringLiteral("out-slices"));
        Result r = run({QStringLiteral("run"), QStringLiteral("--script"), path(QStringLiteral("slice.bat")),
                        QStringLiteral("--slices"), vol + QStringLiteral(":0-3"), QStringLiteral("--out"), out});
        QCOMPARE(r.status, 1);
        QCOMPARE(summaryColumn(out, 1), (QStringList{QStringLiteral("vol_slice0"), QStringLiteral("vol_slice1"),
                                                     QStringLiteral("vol_slice2"), QStringLiteral("vol_slice3")}));
        // One damaged chunk, energy 20 of 60, fails all of slice 2: a fit with an energy missing
        // must not pass for a result.
        QCOMPARE(summaryColumn(out, 2),
                 (QStringList {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0")}));
        QVERIFY(readAll(out + QStringLiteral("/vol_slice3/task.bat"))
                    .contains("load_I1_files NEW \"" + vol.toUtf8() + "?slice=3\"\n"));

        const QString into = path(QStringLiteral("volume.h5"));
        r = run({QStringLiteral("gather"), QStringLiteral("--out"), out, QStringLiteral("--into"), into});
        // The volume is written; the failed slice fails the command.
        QVERIFY2(r.status == 1, qPrintable(r.err));
        // A gathered volume with gaps is still written and counted; the exit status 1 tells a
        // script that it is not complete.
        QCOMPARE(r.out, into + QStringLiteral(": 4 slices, 1 failed\n"));
        QCOMPARE(readFailedSlices(into), std::vector<qint64>{2});
        // The fraction map of the first reference: its planes are the slices' own maps.
        hid_t f = H5Fopen(QFile::encodeName(out + QStringLiteral("/vol_slice0/results.h5")).constData(), H5F_ACC_RDONLY,
                          H5P_DEFAULT);
        QVERIFY(f >= 0);
        hid_t g = H5Gopen2(f, "lcf", H5P_DEFAULT);
        QVERIFY(g >= 0);
        // The names of the maps are read from the results of slice 0 and not written into the
        // test, which then covers every map found there.
        H5G_info_t info;
        H5Gget_info(g, &info);
        QStringList maps;
        for (hsize_t k = 0; k < info.nlinks; ++k) {
            char name[256];
            H5Lget_name_by_idx(g, ".", H5_INDEX_NAME, H5_ITER_INC, k, name, sizeof name, H5P_DEFAULT);
            // Keeps the members that hold a "data" set. The call gives 0 when there is none and a
            // negative value when the member is not a group, so it is compared with > 0.
            if (H5Lexists(g, (QByteArray(name) + "/data").constData(), H5P_DEFAULT) > 0)
                maps << QString::fromUtf8(name);
        }
        H5Gclose(g);
        H5Fclose(f);
        // Also makes sure that the loops below have maps to check.
        QVERIFY2(maps.size() >= 3, qPrintable(maps.join(QLatin1Char(' '))));
        for (const QString &map : maps) {
            const QByteArray set = QStringLiteral("lcf/%1/data").arg(map).toUtf8();
            std::vector<hsize_t> dims;
            const std::vector<double> v = readValues(into, set.constData(), &dims);
            QCOMPARE(dims, (std::vector<hsize_t>{SZ, SH, SW}));
            // A slice is a plane of 4 x 5 = 20 values, and slices lie one after another, so plane
            // z begins at z x 20.
            const size_t plane = size_t(SH) * SW;
            for (int z = 0; z < SZ; ++z) {
                std::vector<hsize_t> sliceDims;
                // Slice 2 left no results to read. Its vector stays empty and is not indexed,
                // since the branch for z == 2 below looks at the volume alone.
                const std::vector<double> one = z == 2 ? std::vector<double>()
                    : readValues(out + QStringLiteral("/vol_slice%1/results.h5").arg(z), set.constData(), &sliceDims);
                for (size_t k = 0; k < plane; ++k) {
                    const double got = v[z * plane + k];
                    // A failed slice is filled with NaN, not with 0, which could be taken for a
                    // measured fraction. NaN is unequal to itself, so for the good slices a NaN on
                    // both sides is accepted separately.
                    if (z == 2)
                        QVERIFY(std::isnan(got));
                    else
                        QVERIFY2(got == one[k] || (std::isnan(got) && std::isnan(one[k])),
                                 qPrintable(QStringLiteral("%1 slice %2 value %3").arg(map).arg(z).arg(k)));
                }
            }
        }
        // The fraction of the first reference in slice 1 is the one it was made of (independent
        // of the fit: the stack was made from a = 0.1 + 0.15 x + 0.05 z).
        bool checked = false;
        for (const QString &map : maps) {
            std::vector<hsize_t> dims;
            const std::vector<double> v
                = readValues(into, QStringLiteral("lcf/%1/data").arg(map).toUtf8().constData(), &dims);
            if (v.size() != size_t(SZ * SH * SW))
                continue;
            // At x = 3, z = 1 this is 0.1 + 0.45 + 0.05 = 0.60. In the flat vector the pixel of
            // row 0 is at 1 x 20 + 0 + 3 = 23.
            const double want = 0.1 + 0.15 * 3 + 0.05 * 1;
            // The tolerance covers the rounding of the samples and the fit. The second reference's
            // share is 0.40 here, so its map cannot be mistaken for the first.
            if (std::abs(v[1 * SH * SW + 0 * SW + 3] - want) < 2e-3)
                checked = true;
        }
        QVERIFY2(checked, "no map holds the fraction of the first reference");

        // A copy of the run's folder gathers its own files, not those its scripts name; a
        // results file that is not HDF5 is a failed slice, counted.
        const QString copy = path(QStringLiteral("out-slices-copy"));
        // Hidden files are included because a run's folder may hold some, and the copy should be
        // complete.
        QDirIterator files(out, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString f = files.next();
            // What remains of the path after the run's folder starts with "/", so it can be
            // appended to the copy's name as it is.
            const QString to = copy + f.mid(out.size());
            QDir().mkpath(QFileInfo(to).absolutePath());
            QVERIFY(QFile::copy(f, to));
        }
        // Spoils the original after the copy was made. The scripts in the copy still name the
        // original's folder: a gather that followed them would meet this file and count 2 failed
        // slices instead of 1.
        write(out + QStringLiteral("/vol_slice3/results.h5"), "not HDF5");
        r = run({QStringLiteral("gather"), QStringLiteral("--out"), copy, QStringLiteral("--into"), into});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, into + QStringLiteral(": 4 slices, 1 failed\n"));
        QCOMPARE(readFailedSlices(into), std::vector<qint64> {2});
        r = run({QStringLiteral("gather"), QStringLiteral("--out"), out, QStringLiteral("--into"), into});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, into + QStringLiteral(": 4 slices, 2 failed\n"));
        QCOMPARE(readFailedSlices(into), (std::vector<qint64> {2, 3}));
        // A missing results file counts like an unreadable one: slices 1, 2 and 3 are now failed,
        // and slice 0 alone is left.
        QFile::remove(out + QStringLiteral("/vol_slice1/results.h5"));
        r = run({QStringLiteral("gather"), QStringLiteral("--out"), out, QStringLiteral("--into"), into});
        QCOMPARE(r.out, into + QStringLiteral(": 4 slices, 3 failed\n"));
        // The volume never takes the place of one of its inputs.
        const QString own = copy + QStringLiteral("/vol_slice0/results.h5");
        // Kept so that the refusal can be checked against the bytes: the input must be refused as
        // a target before anything is written to it.
        const QByteArray before = readAll(own);
        r = run({QStringLiteral("gather"), QStringLiteral("--out"), copy, QStringLiteral("--into"), own});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("is the results file of slice 0, one of the inputs")),
                 qPrintable(r.err));
        QCOMPARE(readAll(own), before);

        // A run that is not of slices has nothing to gather.
        write(path(QStringLiteral("plain.bat")), quickScript());
        const QString list = makeList(QStringLiteral("plain.tsv"), {QStringLiteral("p1")});
        QCOMPARE(run({QStringLiteral("run"), QStringLiteral("--script"), path(QStringLiteral("plain.bat")),
                      QStringLiteral("--list"), list, QStringLiteral("--out"), path(QStringLiteral("out-plain"))})
                     .status,
                 0);
        // Refused before the target is made: the task of this run succeeded, but its list is of
        // stacks and not of slices.
        r = run({QStringLiteral("gather"), QStringLiteral("--out"), path(QStringLiteral("out-plain")),
                 QStringLiteral("--into"), path(QStringLiteral("none.h5"))});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("not the slices of a --slices run")), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("none.h5"))));
    }
    // What Slurm wrote of a task that left no status (or a failed one) is its status in the summary.
    void slurmEndsInTheSummary_data()
    {
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<QString>("own"); // the task's own status.json, empty: none
        QTest::addColumn<QString>("summary");
        // The line that Slurm's daemon writes into a job's error output when it cancels it. The
        // rows below vary its ending, which gives the reason.
        const QByteArray cancel = "slurmstepd-vm: error: *** JOB 81 ON vm CANCELLED AT 2026-12-17T10:13:17 ***\n";
        QTest::newRow("cancelled") << cancel << QString() << QStringLiteral("slurm: CANCELLED");
        // The task's own "stopped" says less than Slurm's line, so the cancellation replaces it.
        QTest::newRow("cancelled while it ran")
            << cancel << QStringLiteral("stopped") << QStringLiteral("slurm: CANCELLED");
        // The line says CANCELLED here too. The reason after it has to win, or a time limit would
        // look like a cancellation by hand.
        QTest::newRow("time limit") << QByteArray(
            "slurmstepd: error: *** JOB 81 ON node7 CANCELLED AT 2026-12-17T10:13:17 DUE TO TIME LIMIT ***\n")
                                    << QString() << QStringLiteral("slurm: TIMEOUT");
        QTest::newRow("node failure") << QByteArray(
            "slurmstepd: error: *** JOB 81 ON node7 CANCELLED AT 2026-12-17T10:13:17 DUE TO NODE FAILURE ***\n")
                                      << QStringLiteral("crashed") << QStringLiteral("slurm: NODE_FAIL");
        // Slurm may report the end of a step instead of the job, here "STEP 81.0"; it counts the
        // same.
        QTest::newRow("a step's line") << QByteArray(
            "slurmstepd: error: *** STEP 81.0 ON vm CANCELLED AT 2026-12-17T10:13:17 ***\n")
                                       << QString() << QStringLiteral("slurm: CANCELLED");
        QTest::newRow("nothing from Slurm") << QByteArray("some output\n") << QString() << QStringLiteral("no status");
        // A status of 0 is kept whatever Slurm wrote afterwards, as the task had finished its
        // work.
        QTest::newRow("a task that ended well stays so") << cancel << QStringLiteral("0") << QStringLiteral("0");
        QTest::newRow("a failed task without Slurm's line")
            << QByteArray() << QStringLiteral("1") << QStringLiteral("1");
    }
    void slurmEndsInTheSummary()
    {
        // Builds a run's folder by hand with the runner's own writing functions and lets the
        // status command read it, so no job has to end in these ways.
        QFETCH(QByteArray, err);
        QFETCH(QString, own);
        QFETCH(QString, summary);
        QTemporaryDir d;
        const QString dir = d.path();
        QString error;
        // Task a is the control: it succeeded, and its row must stay 0 whatever Slurm wrote about
        // b.
        const QVector<TaskEntry> tasks{{0, QStringLiteral("a"), -1}, {1, QStringLiteral("b"), -1}};
        QVERIFY(writeTaskEntries(dir, tasks, &error));
        // Array task 0 is task b, the only one submitted.
        QVERIFY(writeArrayMap(dir, {tasks.at(1)}, &error));
        QDir().mkpath(dir + QStringLiteral("/slurm"));
        QDir().mkpath(dir + QStringLiteral("/a"));
        QDir().mkpath(dir + QStringLiteral("/b"));
        write(dir + QStringLiteral("/slurm/job"), "81\n");
        // The name is made of the job's id and the array number, 81 and 0. Through the array map
        // that number means task b; read as an index of the list it would wrongly blame task a.
        write(dir + QStringLiteral("/slurm/81_0.err"), err);
        write(dir + QStringLiteral("/slurm/81_0.out"), "");
        TaskRecord a;
        a.index = 0;
        a.name = QStringLiteral("a");
        a.status = TaskStatus::Succeeded;
        QVERIFY(writeTaskRecord(dir, a, &error));
        if (!own.isEmpty()) {
            // Starts from the record of a and replaces what differs, so the remaining fields are
            // filled in the same way.
            TaskRecord b = a;
            b.index = 1;
            b.name = QStringLiteral("b");
            // The row's text must be one that the record understands; otherwise the test would
            // check a status other than the one it names.
            QVERIFY(b.setStatusText(own));
            QVERIFY(writeTaskRecord(dir, b, &error));
        }
        const Result r = run({QStringLiteral("status"), QStringLiteral("--out"), dir});
        // The status command reports 0 when all tasks succeeded. As a is always done, b alone
        // decides.
        QCOMPARE(r.status, summary == QLatin1String("0") ? 0 : 1);
        QCOMPARE(summaryColumn(dir, 2), (QStringList{QStringLiteral("0"), summary}));
    }
};

// Makes a main() with a core application, so the tests run without a display. The include after it
// is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestJobs)
#include "tst_jobs.moc"
