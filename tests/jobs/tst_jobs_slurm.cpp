// sorbentine-jobs on the private Slurm cluster that ctest starts for these tests
// (tests/slurm/cluster.sh, SLURM_CONF): the same files as a local run, a cancelled task
// reported failed, and a resubmission of only what is missing.
#include "example/ExampleData.h"
#include "jobs/JobsRun.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>

using namespace JobsRun;

// Drives the sorbentine-jobs program against a live Slurm cluster and judges it by what it leaves
// on disk: summary.tsv, jobs.sbatch, jobs.index, slurm/job and the folder of each task.
// initTestCase has to succeed first, since it writes the example stack that the task lists name.
// The test functions share one temporary folder, but each has its own list and output folder
// there, so none depends on the results of another. Tests that only need the final state wait for
// the program to end; the two that cancel work start it in the background and act while it waits.
class TestJobsSlurm : public QObject
{
    Q_OBJECT

private:
    // Created with the test object and deleted with it, so scripts, lists and results last for the
    // whole run and then go.
    QTemporaryDir tmp;

    QString path(const QString &rel) const { return tmp.filePath(rel); }

    // "slurm --wait" over count quick tasks named PREFIX0, PREFIX1, ... into out.
    Result runQuick(int count, const QString &prefix, const QString &out, const QStringList &options)
    {
        // The list is tab-separated with a header row; count 2 and prefix "p" give the rows
        // "example, p0" and "example, p1".
        QByteArray text = "stack\tname\n";
        for (int k = 0; k < count; ++k)
            text += "example\t" + prefix.toUtf8() + QByteArray::number(k) + "\n";
        // Named after the output folder, out-five.tsv beside out-five, so two tests never
        // overwrite each other's list. quick.bat is shared, but is written with the same text each
        // time.
        const QString list = out + QStringLiteral(".tsv");
        write(list, text);
        write(path(QStringLiteral("quick.bat")), quickScript());
        return run(QStringList {QStringLiteral("slurm"), QStringLiteral("--wait"), QStringLiteral("--script"),
                                path(QStringLiteral("quick.bat")), QStringLiteral("--list"), list,
                                QStringLiteral("--out"), out}
                       + options,
                   300000);
    }

private slots:
    // A skip or a failure here keeps QtTest from running any of the test functions.
    void initTestCase()
    {
        // An unset variable reads as an empty string, so both no setting and a stale path to a
        // deleted file end in the skip.
        const QString conf = qEnvironmentVariable("SLURM_CONF");
        if (conf.isEmpty() || !QFileInfo::exists(conf))
            QSKIP("no private Slurm cluster is running (slurmctld not installed, or the cluster did not start)");
        // Slurm's output files must be readable by the node's daemons: a folder under the build.
        QVERIFY(tmp.isValid());
        QVERIFY(Example::write(path(QStringLiteral("example"))));
    }

    // Runs one list locally, keeps the resulting bytes in memory, then runs the same list through
    // Slurm into the same folder and compares. The local run has to come first, because its
    // results are the expected values.
    void sameFilesAsRun()
    {
        // ${STACK} and ${OUT} stand for the task's folders, while ${bin} takes its value from the
        // list column of that name, so the two good rows differ in their band size.
        write(path(QStringLiteral("lcf.bat")),
              "eng_by_name_i1\neng_by_name_i0\nUse_I0 1\n"
              "load_I0_files_of_pattern NEW \"${STACK}/i0/\" *.tif\n"
              "load_I1_files_of_pattern NEW \"${STACK}/i1/\" *.tif\n"
              "set_band_w ${bin}\nset_band_h ${bin}\n"
              "analyzer_select_analysis_mode 0\nanalyzer_set_LCF_mode 0\n"
              "analyzer_set_LCF_std 0 1 0 \"${STACK}/refA_metal.dat\" 0\n"
              "analyzer_set_LCF_std 1 1 0 \"${STACK}/refB_oxide.dat\" 0\n"
              "analyzer_exec_LCF\nanalyzer_select_image 0\n"
              "save_data_float \"${OUT}/fraction\"\nquit\n");
        const QString list = path(QStringLiteral("lcf.tsv"));
        // The names are deliberately not in alphabetical order, so the summary check further down
        // also proves that list order is kept. The third row is the one expected to fail, which is
        // why both runs must return 1.
        write(list, "stack\tname\tbin\nexample\tbin1\t1\nexample\tbin0\t0\nexample/none\tmissing\t1\n");
        const QString out = path(QStringLiteral("out"));
        const QStringList common {QStringLiteral("--script"), path(QStringLiteral("lcf.bat")),
                                  QStringLiteral("--list"),   list,
                                  QStringLiteral("--out"),    out};
        Result r = run(QStringList{QStringLiteral("run")} + common);
        QCOMPARE(r.status, 1);
        const QStringList names{QStringLiteral("bin1"), QStringLiteral("bin0"), QStringLiteral("missing")};
        QMap<QString, QByteArray> local;
        for (const QString &n : names)
            for (const QString &m : QDir(out + QLatin1Char('/') + n)
                                        .entryList({QStringLiteral("fraction*.tif"), QStringLiteral("task.bat")}))
                local.insert(n + QLatin1Char('/') + m, readAll(out + QLatin1Char('/') + n + QLatin1Char('/') + m));
        // Five fits a fraction map and a task.bat for each of the two good rows, and a task.bat
        // alone for the failing one. The count also keeps the later comparison loop from passing
        // over an empty map.
        QCOMPARE(local.size(), 5);
        const QByteArray localSummaryKeys = readAll(out + QStringLiteral("/summary.tsv")).split('\n').first();
        const QStringList localStatus = summaryColumn(out, 2);
        QCOMPARE(localStatus, (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")}));
        const QStringList keys = status(out, QStringLiteral("bin1")).keys();
        // Without this the maps of the local run would still be there, and the comparison could
        // pass even if the Slurm tasks wrote nothing. For the failing row there may be nothing to
        // remove, so the result is ignored.
        for (const QString &n : names)
            QFile::remove(out + QLatin1Char('/') + n + QStringLiteral("/fraction-0.tif"));

        QElapsedTimer clock;
        clock.start();
        // --force is needed because tasks that already finished with 0 are otherwise left out of a
        // submission, as the resubmission test shows.
        r = run(QStringList {QStringLiteral("slurm"), QStringLiteral("--wait"), QStringLiteral("--force")} + common,
                180000);
        QCOMPARE(r.status, 1);
        // The job id first.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\n")).match(r.out).hasMatch(), qPrintable(r.out));
        QCOMPARE(summaryColumn(out, 2), localStatus);
        QCOMPARE(summaryColumn(out, 1), names);
        QCOMPARE(readAll(out + QStringLiteral("/summary.tsv")).split('\n').first(), localSummaryKeys);
        // Only the key names are compared, as values such as start and end times differ between
        // runs.
        QCOMPARE(status(out, QStringLiteral("bin1")).keys(), keys);
        for (auto it = local.cbegin(); it != local.cend(); ++it)
            QVERIFY2(readAll(out + QLatin1Char('/') + it.key()) == it.value(), qPrintable(it.key()));
        const QByteArray sbatch = readAll(out + QStringLiteral("/jobs.sbatch"));
        // Three rows become indexes 0 to 2, with no % suffix because no --max-running was given.
        QVERIFY(sbatch.contains("#SBATCH --array=0-2\n"));
        QVERIFY(sbatch.contains("#SBATCH --cpus-per-task=1\n"));
        // Slurm replaces %A with the array's job id and %a with the index within the array, so no
        // two tasks share an output file.
        QVERIFY(sbatch.contains("/slurm/%A_%a.out\n"));
        // Each task's debug log stays with its results.
        QVERIFY(QFileInfo::exists(out + QStringLiteral("/bin1/Sorbentine/debug.log")));
        qInfo("slurm --wait over 3 tasks: %.1f s", clock.elapsed() / 1000.0);
    }

    // The private cluster's MaxArraySize is 8: a list of 11 is two arrays, the second with an
    // offset of 8, and --max-running holds across them.
    void moreTasksThanTheArrayLimit()
    {
        const QString out = path(QStringLiteral("out-eleven"));
        const Result r = runQuick(
            11, QStringLiteral("t"), out,
            {QStringLiteral("--max-running"), QStringLiteral("3"), QStringLiteral("--per-task"), QStringLiteral("1")});
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        QStringList zeros;
        for (int k = 0; k < 11; ++k)
            zeros << QStringLiteral("0");
        QCOMPARE(summaryColumn(out, 2), zeros);
        // slurm/job has one line per submitted array; the line of a later array ends in a tab and
        // its offset into the task list.
        const QList<QByteArray> jobs = readAll(out + QStringLiteral("/slurm/job")).trimmed().split('\n');
        QCOMPARE(jobs.size(), 2);
        QVERIFY2(jobs.at(1).endsWith("\t8"), jobs.at(1).constData());
        const QByteArray sbatch = readAll(out + QStringLiteral("/jobs.sbatch"));
        // The full first array, indexes 0 to 7, with Slurm's own limit of 3 running at once.
        QVERIFY(sbatch.contains("#SBATCH --array=0-7%3\n"));
        QVERIFY(sbatch.contains("#SBATCH --requeue\n"));
        // Every task ran once, as itself: its index is the one its folder has.
        for (int k = 0; k < 11; ++k) {
            // Checks the offset arithmetic: t8 is element 0 of the second array, and 0 + 8 must
            // give index 8. An attempt of 1 means that the task was not started again.
            const QJsonObject s = status(out, QStringLiteral("t%1").arg(k));
            QCOMPARE(s.value(QStringLiteral("index")).toInt(), k);
            QCOMPARE(s.value(QStringLiteral("attempt")).toInt(), 1);
        }
        // At most 3 at any time, over both arrays.
        QVector<QPair<QDateTime, int>> events;
        // Each task adds +1 at its start and -1 at its end, so the running sum over the sorted
        // times is the number of tasks running at that moment.
        for (int k = 0; k < 11; ++k) {
            const QJsonObject s = status(out, QStringLiteral("t%1").arg(k));
            events.append({QDateTime::fromString(s.value(QStringLiteral("start")).toString(), Qt::ISODateWithMs), 1});
            events.append({QDateTime::fromString(s.value(QStringLiteral("end")).toString(), Qt::ISODateWithMs), -1});
        }
        // At equal times the -1 sorts before the +1. With three running, an end and a start in the
        // same millisecond then count 3, 2, 3 rather than a false peak of 4.
        std::sort(events.begin(), events.end(), [](const QPair<QDateTime, int> &a, const QPair<QDateTime, int> &b) {
            return a.first < b.first || (a.first == b.first && a.second < b.second);
        });
        int now = 0, most = 0;
        for (const auto &e : events)
            most = std::max(most, now += e.second);
        QVERIFY2(most <= 3, qPrintable(QString::number(most)));
    }

    // With --max-running and no time limit, each array task runs its share of the list in turn:
    // 5 tasks, 2 at a time, are 2 array tasks of 3 and 2.
    void anArrayTaskRunsSeveralInTurn()
    {
        const QString out = path(QStringLiteral("out-five"));
        const Result r = runQuick(5, QStringLiteral("p"), out, {QStringLiteral("--max-running"), QStringLiteral("2")});
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        QCOMPARE(summaryColumn(out, 2),
                 (QStringList {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                               QStringLiteral("0")}));
        const QByteArray sbatch = readAll(out + QStringLiteral("/jobs.sbatch"));
        // Five tasks shared between 2 runners round up to 3 per array task, and 5 in groups of 3
        // need 2 elements, hence 0-1.
        QVERIFY2(sbatch.contains("#SBATCH --array=0-1%2\n"), sbatch.constData());
        QVERIFY2(sbatch.contains(" --per-task 3\n"), sbatch.constData());
        // A single array leaves just its job id in the file, so the trimmed text can be used
        // directly in the output file names.
        const QString job = QString::fromUtf8(readAll(out + QStringLiteral("/slurm/job"))).trimmed();
        const QByteArray first = readAll(out + QStringLiteral("/slurm/%1_0.out").arg(job));
        // The counter in brackets runs over the array task's own share, not the whole list, so the
        // second file starts again at 1 of 2 with p3.
        QVERIFY2(first.contains("[1/3] p0: 0") && first.contains("[2/3] p1: 0") && first.contains("[3/3] p2: 0"),
                 first.constData());
        const QByteArray second = readAll(out + QStringLiteral("/slurm/%1_1.out").arg(job));
        QVERIFY2(second.contains("[1/2] p3: 0") && second.contains("[2/2] p4: 0"), second.constData());
    }

    // Tasks still pending when their array is cancelled left no output: they read what Slurm
    // said of them, not "no status".
    void pendingTasksOfACancelledArray()
    {
        write(path(QStringLiteral("hang.bat")), hangingScript());
        const QString list = path(QStringLiteral("pending.tsv"));
        write(list, "stack\tname\nexample\tq0\nexample\tq1\nexample\tq2\n");
        const QString out = path(QStringLiteral("out-pending"));
        Reaper reaper;
        QProcess runner;
        // Started in the background, because the test has to cancel the job while --wait is still
        // watching it. The limit of one running task keeps q1 and q2 pending behind q0.
        runner.start(QStringLiteral(SORBENTINE_JOBS),
                     {QStringLiteral("slurm"), QStringLiteral("--wait"), QStringLiteral("--script"),
                      path(QStringLiteral("hang.bat")), QStringLiteral("--list"), list, QStringLiteral("--out"), out,
                      QStringLiteral("--max-running"), QStringLiteral("1"), QStringLiteral("--per-task"),
                      QStringLiteral("1")});
        QVERIFY(runner.waitForStarted());
        reaper.add(runner.processId());
        QElapsedTimer t;
        t.start();
        // Both files are needed before going on: output.txt shows that q0 has really started, and
        // slurm/job supplies the id to cancel. The loop does not assume which comes first.
        while (!(QFileInfo::exists(out + QStringLiteral("/q0/output.txt"))
                 && QFileInfo::exists(out + QStringLiteral("/slurm/job")))) {
            QVERIFY2(t.elapsed() < 60000, "the first task did not start");
            QThread::msleep(100);
        }
        const QString job = QString::fromUtf8(readAll(out + QStringLiteral("/slurm/job"))).trimmed();
        // The bare job id cancels the whole array, the running element as well as the pending
        // ones.
        QCOMPARE(QProcess::execute(QStringLiteral("scancel"), {job}), 0);
        QVERIFY(runner.waitForFinished(120000));
        QCOMPARE(runner.exitCode(), 1);
        QCOMPARE(summaryColumn(out, 2),
                 (QStringList {QStringLiteral("slurm: CANCELLED"), QStringLiteral("slurm: CANCELLED"),
                               QStringLiteral("slurm: CANCELLED")}));
    }

    // Cancels one of two tasks, checks that it alone is reported as failed, then submits again
    // with the same arguments and expects only that task to run.
    void cancelledTaskFailsAndResubmissionCoversIt()
    {
        const QString list = path(QStringLiteral("spin.tsv"));
        // The turns column sets the loop length: quick ends after one turn, while spin is still
        // looping when the cancel arrives.
        write(list, "stack\tname\tturns\nexample\tquick\t1\nexample\tspin\t999999999\n");
        write(path(QStringLiteral("spin.bat")), "# ${STACK}\n:for spin @i@ 1 ${turns}\n:next spin\nquit\n");
        const QString out = path(QStringLiteral("out-cancel"));
        const QStringList args {QStringLiteral("slurm"),         QStringLiteral("--wait"),
                                QStringLiteral("--script"),      path(QStringLiteral("spin.bat")),
                                QStringLiteral("--list"),        list,
                                QStringLiteral("--out"),         out,
                                QStringLiteral("--max-running"), QStringLiteral("2")};
        QProcess runner;
        runner.start(QStringLiteral(SORBENTINE_JOBS), args);
        QVERIFY(runner.waitForStarted());
        QElapsedTimer t;
        t.start();
        while (!(QFileInfo::exists(out + QStringLiteral("/spin/output.txt"))
                 && QFileInfo::exists(out + QStringLiteral("/slurm/job")))) {
            QVERIFY2(t.elapsed() < 60000, "the spinning task did not start");
            QThread::msleep(100);
        }
        QThread::msleep(500);
        const QString job = QString::fromUtf8(readAll(out + QStringLiteral("/slurm/job"))).trimmed();
        // The array index of the spinning task, from the index map.
        QString index;
        // Rows of jobs.index hold the array index, the list index and the name, so the first field
        // is what scancel needs. With no matching row index stays empty, and the check below stops
        // the test before a malformed id is used.
        for (const QByteArray &line : readAll(out + QStringLiteral("/jobs.index")).split('\n'))
            if (line.endsWith("\tspin"))
                index = QString::fromUtf8(line.split('\t').first());
        QVERIFY(!index.isEmpty());
        // The form job_index cancels a single element, so quick keeps its own result.
        QCOMPARE(QProcess::execute(QStringLiteral("scancel"), {job + QLatin1Char('_') + index}), 0);
        QVERIFY(runner.waitForFinished(120000));
        QCOMPARE(runner.exitCode(), 1);
        QCOMPARE(summaryColumn(out, 2), (QStringList{QStringLiteral("0"), QStringLiteral("slurm: CANCELLED")}));
        QVERIFY(readAll(out + QStringLiteral("/jobs.sbatch")).contains("#SBATCH --array=0-1%2\n"));

        // The resubmission covers only what is missing.
        write(list, "stack\tname\tturns\nexample\tquick\t1\nexample\tspin\t2\n");
        // The arguments are unchanged and without --force, so quick, already at 0, is skipped. The
        // list now gives spin two turns, which lets it finish.
        const Result r = run(args, 120000);
        QCOMPARE(r.status, 0);
        // Array indexes are numbered afresh for each submission while the list index stays put:
        // spin is element 0 of the new array but still row 1 of the list.
        QCOMPARE(readAll(out + QStringLiteral("/jobs.index")), QByteArray("array\tindex\tname\n0\t1\tspin\n"));
        QVERIFY(readAll(out + QStringLiteral("/jobs.sbatch")).contains("#SBATCH --array=0-0%2\n"));
        // The summary covers the whole list, so quick's 0 from the first submission appears beside
        // the new result of spin.
        QCOMPARE(summaryColumn(out, 2), (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
        // status writes the same summary at any time.
        const QByteArray summary = readAll(out + QStringLiteral("/summary.tsv"));
        // Removed first, so that the equal bytes below can only come from a file that the status
        // command wrote anew.
        QFile::remove(out + QStringLiteral("/summary.tsv"));
        QCOMPARE(run({QStringLiteral("status"), QStringLiteral("--out"), out}).status, 0);
        QCOMPARE(readAll(out + QStringLiteral("/summary.tsv")), summary);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestJobsSlurm)
#include "tst_jobs_slurm.moc"
