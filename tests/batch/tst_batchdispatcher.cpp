#include "ExecutorStandIn.h"

#include "batch/BatchDispatcher.h"
#include "batch/CmdLine.h"
#include "support/CoreTestSupport.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

namespace {

// The interpreter in the test thread; the stand-in still answers through the event queue.
struct DirectRun
{
    BatchDispatcher d;
    ExecutorStandIn exec {&d};

    void run(const QStringList &lines, int maxLines = 1000)
    {
        d.doDispatchCmds(lines);
        exec.settle(maxLines);
    }
};

// The interpreter in a thread of its own, as the main window runs it.
struct ThreadedRun
{
    QThread thread;
    // Has no parent, because Qt refuses to move an object with a parent to another thread. It is
    // freed through deleteLater when the thread finishes, not by this struct.
    BatchDispatcher *d = new BatchDispatcher;
    ExecutorStandIn exec {d};

    ThreadedRun()
    {
        d->moveToThread(&thread);
        // The finished signal is emitted in the ending thread, and Qt still carries out deferred
        // deletions there, so the dispatcher is destroyed in the thread it lives in.
        QObject::connect(&thread, &QThread::finished, d, &QObject::deleteLater);
        thread.start();
    }
    ~ThreadedRun()
    {
        // quit() only asks the event loop to end; wait() blocks until the thread is really over.
        // Both must come before the members are destroyed, since destroying a QThread that still
        // runs aborts the program.
        thread.quit();
        thread.wait();
    }

    // Queued, so that the script starts in the dispatcher's thread and this call returns at once.
    // The lambda holds its own copy of the list, so a caller may pass a temporary.
    void dispatch(const QStringList &lines)
    {
        BatchDispatcher *target = d;
        QMetaObject::invokeMethod(
            target, [target, lines] { target->doDispatchCmds(lines); }, Qt::QueuedConnection);
    }
    // Queued behind whatever the dispatcher's thread already has to do, so a stop() called before
    // a dispatch() also takes effect before it.
    void stop() { QMetaObject::invokeMethod(d, &BatchDispatcher::batchStopSlot, Qt::QueuedConnection); }
};

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row.
// The tests build a fresh DirectRun or ThreadedRun each time, so no row sees the state of another.
class TestBatchDispatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initCoreTestGlobals();
        // Fills the table of command words; the dispatcher's log depends on which words are known,
        // so this has to come before the first script.
        initBatchWords();
        // A queued connection copies its arguments by their registered type name. Without this, Qt
        // would refuse to queue a CmdLine between threads.
        qRegisterMetaType<CmdLine>("CmdLine");
    }

    void loopCounters_data()
    {
        QTest::addColumn<QString>("range"); // the ":for" arguments after name and placeholder
        QTest::addColumn<QStringList>("counters");
        QTest::newRow("up 1 to 3") << "1 3" << QStringList {"1", "2", "3"};
        // The step is written without a sign; the direction comes from start and end, so 5 goes to
        // 3 and 1.
        QTest::newRow("down 5 to 1 by 2") << "5 1 2" << QStringList {"5", "3", "1"};
        QTest::newRow("down without step") << "3 1" << QStringList {"3", "2", "1"};
        QTest::newRow("step 0 counts by 1") << "1 3 0" << QStringList {"1", "2", "3"};
        // After 5 the next value would be 7, past the end of 6, so the loop ends without ever
        // giving 6.
        QTest::newRow("end not met exactly") << "1 6 2" << QStringList {"1", "3", "5"};
        QTest::newRow("step beyond the end") << "1 3 5" << QStringList {"1"};
        QTest::newRow("start equals end") << "4 4" << QStringList {"4"};
        QTest::newRow("through zero") << "-1 1" << QStringList {"-1", "0", "1"};
        // The leading zeros of the start set the width, here three digits, for all counters that
        // follow.
        QTest::newRow("zero padded") << "001 3" << QStringList {"001", "002", "003"};
        QTest::newRow("padding across a width") << "098 101" << QStringList {"098", "099", "100", "101"};
        // The width stays four digits even when the number itself gets shorter: 100 is written
        // 0100, then 99 as 0099.
        QTest::newRow("padded counting down") << "0100 98" << QStringList {"0100", "0099", "0098"};
        QTest::newRow("a lone zero pads nothing") << "0 2" << QStringList {"0", "1", "2"};
        // Only the start decides on padding; the zeros of the end are read as part of the number
        // 3.
        QTest::newRow("padded end pads nothing") << "1 003" << QStringList {"1", "2", "3"};
        // The first pass uses the start text as written; the counting goes on from 0, so the next
        // values are 1 and 2.
        QTest::newRow("text start counts as 0") << "x 2" << QStringList {"x", "1", "2"};
        // The end is the largest int, so computing one more step in int would overflow. The loop
        // must end here and not wrap round to a negative counter.
        QTest::newRow("up to the int maximum") << "2147483646 2147483647" << QStringList {"2147483646", "2147483647"};
        // Counting down subtracts the step: 5 - (-2147483647) is 2147483652, above the int maximum
        // of 2147483647. The loop ends after its first pass.
        QTest::newRow("step leaving the int range") << "5 1 -2147483647" << QStringList {"5"};
        QTest::newRow("further items ignored") << "1 2 1 junk" << QStringList {"1", "2"};
        // The two numbers arrive as one quoted argument and must still be read as start 1 and end
        // 2.
        QTest::newRow("quoted fields split again") << "\"1 2\"" << QStringList {"1", "2"};
    }
    void loopCounters()
    {
        QFETCH(QString, range);
        QFETCH(QStringList, counters);
        DirectRun r;
        // The closing zoom_in can only be sent once the loop has been left, so finding it last
        // proves that the loop ended.
        r.run({":for L $i " + range, "save_image $i", ":next L", "zoom_in"});
        QCOMPARE(r.exec.argsOf("save_image"), counters);
        QCOMPARE(r.exec.sent.last().brief(), QStringLiteral("zoom_in"));
    }

    // A step whose sign points away from the end never reaches it.
    void stepAwayFromEndRepeatsUntilStop()
    {
        DirectRun r;
        // Counting down by -1 goes up: 5, 6, 7, 8. The limit of 8 is the :for line, four
        // save_image lines and the three :next lines between them; :next jumps to the line after
        // :for, so :for is not sent again.
        r.run({":for L $i 5 1 -1", "save_image $i", ":next L"}, 8);
        QCOMPARE(r.exec.argsOf("save_image"), QStringList({"5", "6", "7", "8"}));
        QVERIFY(r.d.running);
        // The eighth line has been sent but the run has not moved past it, so this stops the run
        // with a line in flight.
        r.d.batchStopSlot();
        r.exec.settle();
        QCOMPARE(r.exec.sent.size(), 8); // the answer in flight finds the run stopped
        QVERIFY(!r.d.running);
    }

    void nestedLoops()
    {
        DirectRun r;
        r.run({":for I $i 1 2", ":for J $j 1 2", "save_image $i-$j", ":next J", ":next I", "zoom_in"});
        QCOMPARE(r.exec.argsOf("save_image"), QStringList({"1-1", "1-2", "2-1", "2-2"}));
        // A :next that ends its loop logs the last counter unchanged, hence "next J : $j = 2"
        // twice in a row. The outer :next jumps back to the line after ":for I", which declares J
        // afresh and restarts it at 1.
        QCOMPARE(r.exec.log,
                 QStringLiteral("for I : $i = 1\n"
                                "for J : $j = 1\n"
                                "save_image : 1-1\n"
                                "next J : $j = 2\n"
                                "save_image : 1-2\n"
                                "next J : $j = 2\n"
                                "next I : $i = 2\n"
                                "for J : $j = 1\n"
                                "save_image : 2-1\n"
                                "next J : $j = 2\n"
                                "save_image : 2-2\n"
                                "next J : $j = 2\n"
                                "next I : $i = 2\n"
                                "zoom_in : \n"));
        QCOMPARE(r.d.loops.size(), 2); // the inner loop declared again replaces itself
    }

    // Every line as sent ("~" marks the flag) and the whole log, for scripts of every kind.
    void sentLines_data()
    {
        // Each row gives the script, the lines in the short form "word|argument|argument" and the
        // log. A flagged line is sent only to be answered, so that the run goes on, and is not to
        // be carried out.
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("log");

        // kinds of lines
        QTest::newRow("empty script") << QStringList {""} << QStringList {"~"} << "";
        // Not the same as an empty line: with blanks in it the line goes out without the flag, as
        // an empty command. The next two rows show the same difference for a comment at the start
        // of a line and one after blanks.
        QTest::newRow("line of blanks") << QStringList {"   "} << QStringList {""} << "";
        QTest::newRow("comment only") << QStringList {"# x y"} << QStringList {"~"} << "";
        QTest::newRow("blanks before a comment") << QStringList {"  # x"} << QStringList {""} << "";
        QTest::newRow("unknown word sent, not logged")
            << QStringList {"nosuch a b"} << QStringList {"nosuch|a|b"} << "";
        QTest::newRow("command word logged")
            << QStringList {"load_I1_files NEW \"a b.tif\" c.tif # r"}
            << QStringList {"load_I1_files|NEW|a b.tif|c.tif"} << "load_I1_files : NEW a b.tif c.tif\n";
        QTest::newRow("command word in any case")
            << QStringList {"SEEK_image 3"} << QStringList {"SEEK_image|3"} << "SEEK_image : 3\n";
        // The whole quoted text is sent as the command word, yet it is logged as a known command
        // because seek_image is its first part.
        QTest::newRow("quoted command word counts by its first part")
            << QStringList {"\"seek_image x\" 3"} << QStringList {"seek_image x|3"} << "seek_image x : 3\n";
        QTest::newRow("continued line") << QStringList {"save_image a\\", "b.tif"} << QStringList {"save_image|ab.tif"}
                                        << "save_image : ab.tif\n";

        // echo
        QTest::newRow("echo logs the first argument")
            << QStringList {":echo hello world"} << QStringList {":echo|hello|world"} << "echo hello";
        QTest::newRow("echo of quoted text")
            << QStringList {":echo \"hello world\""} << QStringList {":echo|hello world"} << "echo hello world";
        QTest::newRow("echo without argument") << QStringList {":echo"} << QStringList {":echo"} << "echo ";
        // Echo texts run into whatever is logged next, so the expected log has no breaks until the
        // command line adds its own.
        QTest::newRow("echo adds no line break")
            << QStringList {":echo a", ":ECHO b", "zoom_in"} << QStringList {":echo|a", ":ECHO|b", "zoom_in"}
            << "echo aecho bzoom_in : \n";
        QTest::newRow("echo substituted")
            << QStringList {":for L $i 7 7", ":echo n=$i", ":next L"}
            << QStringList {":for|L|$i|7|7", ":echo|n=7", ":next|L"} << "for L : $i = 7\necho n=7next L : $i = 7\n";

        // loops
        QTest::newRow("next of an unknown loop")
            << QStringList {":for L $i 1 2", ":next M", "zoom_in"}
            << QStringList {":for|L|$i|1|2", ":next|M", "zoom_in"} << "for L : $i = 1\nnext  :  = \nzoom_in : \n";
        QTest::newRow("next without name") << QStringList {":next"} << QStringList {":next"} << "next  :  = \n";
        QTest::newRow("loop names are case-sensitive")
            << QStringList {":for L $i 1 2", ":next l"} << QStringList {":for|L|$i|1|2", ":next|l"}
            << "for L : $i = 1\nnext  :  = \n";
        // With no placeholder there is nothing to look for, so "a$b" must go out untouched; an
        // empty search text must not match between the characters.
        QTest::newRow("for without placeholder")
            << QStringList {":for L", "save_image a$b", ":next L"}
            << QStringList {":for|L", "save_image|a$b", ":next|L"} << "for L :  = \nsave_image : a$b\nnext L :  = \n";
        // The placeholder exists but its counter is empty, so "a$x" becomes "a", and :next finds
        // nothing further to count.
        QTest::newRow("for without range passes once") << QStringList {":for L $x", "save_image a$x", ":next L"}
                                                       << QStringList {":for|L|$x", "save_image|a", ":next|L"}
                                                       << "for L : $x = \nsave_image : a\nnext L : $x = \n";
        // The second :for L takes the place of the first, so $i is no longer known and stays as
        // written, while $j becomes 5.
        QTest::newRow("for of a known name replaces that loop")
            << QStringList {":for L $i 1 1", ":for L $j 5 5", "save_image $i$j"}
            << QStringList {":for|L|$i|1|1", ":for|L|$j|5|5", "save_image|$i5"}
            << "for L : $i = 1\nfor L : $j = 5\nsave_image : $i5\n";
        // The jump back has to land after the whole joined :for line. Landing on its second
        // physical line would send "2" as a command.
        QTest::newRow("continued for line")
            << QStringList {":for L $i 1 \\", "2", "save_image $i", ":next L"}
            << QStringList {":for|L|$i|1|2", "save_image|1", ":next|L", "save_image|2", ":next|L"}
            << "for L : $i = 1\nsave_image : 1\nnext L : $i = 2\nsave_image : 2\nnext L : $i = 2\n";

        // substitution
        QTest::newRow("several loops") << QStringList {":for A %a 1 1", ":for B %b 7 7", "save_image %a_%b"}
                                       << QStringList {":for|A|%a|1|1", ":for|B|%b|7|7", "save_image|1_7"}
                                       << "for A : %a = 1\nfor B : %b = 7\nsave_image : 1_7\n";
        // Loops are applied in the order of their declaration: $a becomes $b, and then loop B
        // turns $b into 2.
        QTest::newRow("a later loop works on an earlier one's value")
            << QStringList {":for A $a $b $b", ":for B $b 2 2", "save_image $a"}
            << QStringList {":for|A|$a|$b|$b", ":for|B|$b|2|2", "save_image|2"}
            << "for A : $a = $b\nfor B : $b = 2\nsave_image : 2\n";
        // The same loops the other way round: $b is looked for first and not found, then $a
        // becomes $b, and no later loop is left to replace it.
        QTest::newRow("an earlier loop misses a later one's value")
            << QStringList {":for B $b 2 2", ":for A $a $b $b", "save_image $a"}
            << QStringList {":for|B|$b|2|2", ":for|A|$a|$b|$b", "save_image|$b"}
            << "for B : $b = 2\nfor A : $a = $b\nsave_image : $b\n";
        // Log texts built with QString::arg() one value after another would take a "%1" inside a
        // value for a field of their own; the placeholder has to come through as plain text.
        QTest::newRow("placeholder written like a log field")
            << QStringList {":for L %1 5 5", "save_image x%1"} << QStringList {":for|L|%1|5|5", "save_image|x5"}
            << "for L : %1 = 5\nsave_image : x5\n";
        // Replaced text is not searched again by the same loop: each x of "xx" becomes "ax" once.
        // Searching again would never end, as every replacement brings a new x.
        QTest::newRow("counter holding its own placeholder")
            << QStringList {":for L x ax ax", "save_image xx"} << QStringList {":for|L|x|ax|ax", "save_image|axax"}
            << "for L : x = ax\nsave_image : axax\n";
        QTest::newRow("every occurrence in every argument")
            << QStringList {":for L @ 5 5", "save_image @-@-@ @"} << QStringList {":for|L|@|5|5", "save_image|5-5-5|5"}
            << "for L : @ = 5\nsave_image : 5-5-5 5\n";
        // Replacement happens after the line is split, so the blanks around the counter do not
        // break the quoted argument apart.
        QTest::newRow("inside a quoted argument")
            << QStringList {":for L $i 3 3", "save_image \"a $i b\""}
            << QStringList {":for|L|$i|3|3", "save_image|a 3 b"} << "for L : $i = 3\nsave_image : a 3 b\n";
        QTest::newRow("placeholder is case-sensitive")
            << QStringList {":for L $I 1 1", "save_image $i"} << QStringList {":for|L|$I|1|1", "save_image|$i"}
            << "for L : $I = 1\nsave_image : $i\n";
        // save_image contains the placeholder "image" but must stay whole, or the counter would
        // turn it into an unknown word.
        QTest::newRow("not in the command word")
            << QStringList {":for L image 9 9", "save_image image.tif"}
            << QStringList {":for|L|image|9|9", "save_image|9.tif"} << "for L : image = 9\nsave_image : 9.tif\n";
        // The arguments of :for and :next are taken literally: the second loop gets "$i" as
        // placeholder and as range, and :next looks for a loop named "$i" and finds none.
        QTest::newRow("not in for and next") << QStringList {":for L $i 1 1", ":for M $i $i $i", ":next $i"}
                                             << QStringList {":for|L|$i|1|1", ":for|M|$i|$i|$i", ":next|$i"}
                                             << "for L : $i = 1\nfor M : $i = $i\nnext  :  = \n";
        QTest::newRow("not in unknown words") << QStringList {":for L $i 1 1", "nosuch $i"}
                                              << QStringList {":for|L|$i|1|1", "nosuch|$i"} << "for L : $i = 1\n";

        // comment blocks
        QTest::newRow("control words inside a block")
            << QStringList {":rem_start", ":for L $i 1 3", ":echo x",  ":next L",  "save_image $i", ":rem_start",
                            "",           "   ",           ":end_not", ":rem_end", "save_image $i"}
            << QStringList {"~:rem_start",
                            "~:for|L|$i|1|3",
                            "~:echo|x",
                            "~:next|L",
                            "~save_image|$i",
                            "~:rem_start",
                            "~",
                            "~",
                            "~:end_not",
                            ":rem_end",
                            "save_image|$i"}
            << "save_image : $i\n";
        QTest::newRow("rem_end without a block")
            << QStringList {":rem_end", "zoom_in"} << QStringList {":rem_end", "zoom_in"} << "zoom_in : \n";
        QTest::newRow("block words in any case") << QStringList {":REM_START", "zoom_in", ":Rem_End"}
                                                 << QStringList {"~:REM_START", "~zoom_in", ":Rem_End"} << "";

        // end
        QTest::newRow("end stops the run")
            << QStringList {"zoom_in", ":end", "zoom_in"} << QStringList {"zoom_in"} << "zoom_in : \n";
        // Inside a block :end still works, unlike the other control words, and is not sent itself:
        // only the line that opened the block goes out.
        QTest::newRow("end inside a block")
            << QStringList {":rem_start", ":end", ":rem_end", "zoom_in"} << QStringList {"~:rem_start"} << "";
        QTest::newRow("end in capitals") << QStringList {":END", "zoom_in"} << QStringList {} << "";

        // Loops whose counter "11" holds their placeholder "1" double an argument each: 40 of
        // them would make it 2^40 characters. Past 2^20 the line is reported as the executor
        // reports an unknown word and sent to be answered only, its arguments as written.
        auto doubling = [](int loops, const QString &line, QStringList &script, QStringList &sent, QString &log) {
            for (int i = 0; i < loops; ++i) {
                // Each loop needs a name of its own, since a known name would replace the earlier
                // loop and the doublings would not add up.
                const QString name = QStringLiteral("L%1").arg(i);
                script << QStringLiteral(":for %1 1 11 11").arg(name);
                sent << QStringLiteral(":for|%1|1|11|11").arg(name);
                log += QStringLiteral("for %1 : 1 = 11\n").arg(name);
            }
            script << line;
        };
        // One command word and one echo, because both have their placeholders replaced and so both
        // must keep to the limit.
        for (const QString &line : {QStringLiteral("seek_image 1"), QStringLiteral(":echo 1")}) {
            QStringList script, sent;
            QString log;
            doubling(40, line, script, sent, log);
            // Builds the short form of the refused line: the flag, then word and argument as the
            // script has them, with "|" for the blank.
            sent << QStringLiteral("~") + QString(line).replace(QLatin1Char(' '), QLatin1Char('|'));
            log += QStringLiteral("Err: %1\n").arg(line);
            QTest::newRow(qPrintable(QStringLiteral("grown past the limit: ") + line)) << script << sent << log;
        }
        {
            // 2^20 characters exactly is still carried out.
            QStringList script, sent;
            QString log;
            doubling(20, QStringLiteral("seek_image 1"), script, sent, log);
            // Twenty doublings of the single "1" give 2^20 characters, all of them "1", since each
            // loop turns every "1" into "11".
            const QString grown(1 << 20, QLatin1Char('1'));
            sent << QStringLiteral("seek_image|") + grown;
            log += QStringLiteral("seek_image : %1\n").arg(grown);
            QTest::newRow("grown to the limit") << script << sent << log;
        }
    }
    void sentLines()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, sent);
        QFETCH(QString, log);
        DirectRun r;
        r.run(script);
        QCOMPARE(r.exec.briefs(), sent);
        QCOMPARE(r.exec.log, log);
    }

    // The whole line as sent, continuation lines joined.
    void continuationLines_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("joined without separator")
            << QStringList {"save_image a\\", "b.tif", "zoom_in"} << QStringList {"save_image ab.tif", "zoom_in"};
        // Blanks after the mark are dropped with it, but the two before it and the two that open
        // the next line are kept, which makes four between a and b.
        QTest::newRow("blanks before the mark stay")
            << QStringList {"save_image a  \\ \t", "  b"} << QStringList {"save_image a    b"};
        QTest::newRow("three physical lines")
            << QStringList {"save_image a\\", "b\\", "c", "zoom_in"} << QStringList {"save_image abc", "zoom_in"};
        // The backslash is not the last thing on the line here, so nothing is joined and the
        // remark stays in the line as sent.
        QTest::newRow("remark hides the mark")
            << QStringList {"save_image a \\ # more", "b"} << QStringList {"save_image a \\ # more", "b"};
        // With no line left to join, the mark is simply taken off and the line is sent.
        QTest::newRow("mark on the last line")
            << QStringList {"zoom_in", "save_image a\\"} << QStringList {"zoom_in", "save_image a"};
        QTest::newRow("mark alone on a line")
            << QStringList {"save_image a", "\\", "zoom_in"} << QStringList {"save_image a", "zoom_in"};
    }
    void continuationLines()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, lines);
        DirectRun r;
        r.run(script);
        QStringList got;
        // Compares the raw line and not the short form, which would not show how many blanks were
        // kept.
        for (const SentLine &s : qAsConst(r.exec.sent))
            got << s.line;
        QCOMPARE(got, lines);
    }

    // After ":end", or after the last line, no answer moves anything.
    void strayAnswersDoNothing_data()
    {
        QTest::addColumn<QStringList>("script");
        // The index at which the run comes to rest: that of the :end line itself, or the number of
        // lines when the script runs out.
        QTest::addColumn<int>("endLine");
        QTest::newRow("stopped by end") << QStringList {"zoom_in", ":end", "zoom_in"} << 1;
        QTest::newRow("past the last line") << QStringList {"zoom_in", "zoom_in"} << 2;
    }
    void strayAnswersDoNothing()
    {
        QFETCH(QStringList, script);
        QFETCH(int, endLine);
        DirectRun r;
        r.run(script);
        const int sent = r.exec.sent.size();
        QCOMPARE(r.d.line, endLine);
        // Two answers, since a single one might be swallowed where a second would still move the
        // line on.
        r.exec.answer();
        r.exec.answer();
        r.exec.settle();
        QCOMPARE(r.exec.sent.size(), sent);
        QCOMPARE(r.d.line, endLine);
    }

    // A run left inside a comment block, with a loop declared, leaves nothing to the next run.
    void newRunStartsOver()
    {
        DirectRun r;
        // The run ends at :end before any :rem_end, so both the open block and loop L are left
        // over; the check below makes sure of that before the second run starts.
        r.run({":for L $i 1 2", ":rem_start", ":end"});
        QVERIFY(r.d.inRem);
        r.exec.sent.clear();
        r.exec.log.clear();
        r.run({"save_image $i", "zoom_in"});
        QCOMPARE(r.exec.briefs(), QStringList({"save_image|$i", "zoom_in"}));
        QCOMPARE(r.exec.log, QStringLiteral("save_image : $i\nzoom_in : \n"));
        QVERIFY(r.d.loops.isEmpty());
    }

    // Each line's log texts reach the GUI thread before the line itself.
    void runsInItsOwnThread()
    {
        ThreadedRun r;
        r.dispatch({":for L $i 1 2", ":echo $i", "save_image f$i.tif", ":next L", "# done", "quit"});
        r.exec.settle();
        // The events hold log texts and lines in the order of their arrival. The second pass
        // starts at the echo, and the comment line arrives flagged and without a log text.
        QCOMPARE(
            r.exec.events,
            QStringList({"log for L : $i = 1\n", "cmd :for|L|$i|1|2", "log echo 1", "cmd :echo|1",
                         "log save_image : f1.tif\n", "cmd save_image|f1.tif", "log next L : $i = 2\n", "cmd :next|L",
                         "log echo 2", "cmd :echo|2", "log save_image : f2.tif\n", "cmd save_image|f2.tif",
                         "log next L : $i = 2\n", "cmd :next|L", "cmd ~", "log quit : \n", "cmd quit"}));
    }

    void stopWhileLineInFlight()
    {
        ThreadedRun r;
        const QStringList script {"save_image a", "save_image hold", "save_image c"};
        // value(0) gives an empty string for a line without arguments, where at(0) would fail.
        r.exec.holdIf = [](const SentLine &s) { return s.args.value(0) == QLatin1String("hold"); };
        r.dispatch(script);
        r.exec.settle();
        QCOMPARE(r.exec.held, 1);
        // Stop has to be queued before the answer is let go; the other way round the answer could
        // still send the third line.
        r.stop();
        r.exec.release(); // the line in flight completes after Stop
        r.exec.settle();
        QCOMPARE(r.exec.briefs(), QStringList({"save_image|a", "save_image|hold"}));

        // The same script now runs without a held answer and must come through whole, which shows
        // that a stopped dispatcher can be started again.
        r.exec.holdIf = nullptr;
        r.dispatch(script);
        r.exec.settle();
        QCOMPARE(r.exec.briefs(),
                 QStringList({"save_image|a", "save_image|hold", "save_image|a", "save_image|hold", "save_image|c"}));
    }

    // A new run starts at once, without waiting for the line in flight; that line's answer,
    // arriving later, moves nothing: only the answer of the new run's line does.
    void newRunWhileLineInFlight_data()
    {
        QTest::addColumn<bool>("stopFirst");
        QTest::newRow("Exec again") << false;
        QTest::newRow("Stop, then Exec") << true;
    }
    void newRunWhileLineInFlight()
    {
        QFETCH(bool, stopFirst);
        ThreadedRun r;
        r.exec.holdIf = [](const SentLine &s) { return s.args.value(0) == QLatin1String("hold"); };
        r.dispatch({"save_image hold", "save_image old"});
        r.exec.settle();
        if (stopFirst)
            r.stop();
        // Its first line is held too, so two lines are in flight at once, one of each run, and
        // their answers can be let go one by one.
        r.dispatch({"save_image hold", "zoom_in", "quit"});
        r.exec.settle();
        QCOMPARE(r.exec.briefs(), QStringList({"save_image|hold", "save_image|hold"}));
        QCOMPARE(r.exec.held, 2);
        // Lines already held stay held until release(); this only lets the later ones be answered
        // at once.
        r.exec.holdIf = nullptr;
        r.exec.release(1); // the old run's line
        r.exec.settle();
        QCOMPARE(r.exec.briefs(), QStringList({"save_image|hold", "save_image|hold"}));
        r.exec.release(); // the new run's
        r.exec.settle();
        QCOMPARE(r.exec.briefs(), QStringList({"save_image|hold", "save_image|hold", "zoom_in", "quit"}));
    }

    // The old line's answer arrives while a later line of the new run is in flight: it does
    // not send a second line beside it.
    void oldAnswerDuringTheNewRun()
    {
        ThreadedRun r;
        r.exec.holdIf = [](const SentLine &s) { return s.args.value(0).startsWith(QLatin1String("hold")); };
        r.dispatch({"save_image hold0", "save_image old"});
        r.exec.settle();
        // hold0 stays held from before; from here on only hold2 of the new run is held, so its
        // zoom_in is answered and the run gets as far as its second line.
        r.exec.holdIf = [](const SentLine &s) { return s.args.value(0) == QLatin1String("hold2"); };
        r.dispatch({"zoom_in", "save_image hold2", "scale_reset", "quit"});
        r.exec.settle();
        QCOMPARE(r.exec.briefs(), QStringList({"save_image|hold0", "zoom_in", "save_image|hold2"}));
        QCOMPARE(r.exec.heldLines.size(), 2);
        // Takes the serial of the oldest held line out by hand, so that the old run's answer can
        // be given alone; the count of held lines is lowered to match.
        const quint64 oldLine = r.exec.heldLines.takeFirst();
        --r.exec.held;
        r.exec.answerLine(oldLine);
        r.exec.settle();
        QCOMPARE(r.exec.sent.size(), 3);
        r.exec.release();
        r.exec.settle();
        QCOMPARE(r.exec.briefs(),
                 QStringList({"save_image|hold0", "zoom_in", "save_image|hold2", "scale_reset", "quit"}));
    }

    // Every line goes out under a serial of its own, counted on over runs.
    void linesAreNumbered()
    {
        DirectRun r;
        // Four lines, numbered 1 to 4: the empty line counts as well, and a loop from 1 to 1
        // passes only once. The second run goes on with 5 and 6.
        r.run({"zoom_in", "", ":for L x 1 1", ":next L"});
        r.run({"# note", "zoom_in"});
        QVector<quint64> serials;
        for (const SentLine &s : qAsConst(r.exec.sent))
            serials << s.serial;
        QCOMPARE(serials, QVector<quint64>({1, 2, 3, 4, 5, 6}));
    }

    // The end of a run is told once: past its last line, at ":end", or when a "quit" line is
    // sent (its answer never comes); not for a "quit" inside a comment block, nor for a run
    // stopped before its end. Answers of "quit" lines are held back, as the program never
    // answers them.
    void endOfTheRun_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("stopFirst");
        QTest::addColumn<int>("ends");
        QTest::newRow("past the last line") << QStringList {"zoom_in", "", "scale_reset"} << false << 1;
        QTest::newRow("at :end") << QStringList {"zoom_in", ":end", "zoom_in"} << false << 1;
        QTest::newRow("at quit") << QStringList {"zoom_in", "quit", "zoom_in"} << false << 1;
        QTest::newRow("quit in capitals") << QStringList {"QUIT"} << false << 1;
        // This quit does not end the run, and since its answer is held back as well, the run never
        // gets to its last line: no end is told.
        QTest::newRow("quit in a comment block") << QStringList {":rem_start", "quit", ":rem_end"} << false << 0;
        QTest::newRow("stopped") << QStringList {"zoom_in", "scale_reset"} << true << 0;
    }
    void endOfTheRun()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, stopFirst);
        QFETCH(int, ends);
        DirectRun r;
        r.exec.holdIf
            = [](const SentLine &l) { return l.cmd.compare(QLatin1String("quit"), Qt::CaseInsensitive) == 0; };
        // Has to be in place before the script starts, as a spy records only what is emitted after
        // its creation.
        QSignalSpy ended(&r.d, &BatchDispatcher::scriptEnded);
        if (stopFirst) {
            r.d.doDispatchCmds(lines);
            // The first line's answer is still waiting in the event queue at this point, so the
            // run is stopped before it can move on.
            r.d.batchStopSlot();
            r.exec.settle();
        } else {
            r.run(lines);
        }
        // Only for runs that have ended. Where none is expected, such as the quit in a block, an
        // extra answer could move a waiting run on to its end.
        if (ends == 1) {
            r.exec.answer(); // a stray answer after the end (or past the held quit) tells it no second time
            r.exec.settle();
        }
        QCOMPARE(ended.size(), ends);
        // A fresh run must tell its end even after one that was stopped or is still waiting for an
        // answer, and add exactly one to the count.
        r.run({"zoom_in"});
        QCOMPARE(ended.size(), ends + 1); // each run has its own end
    }
};

QTEST_GUILESS_MAIN(TestBatchDispatcher)
#include "tst_batchdispatcher.moc"
