/*
 * Checks how measured spectra are read from text files and written back. load looks at the first
 * line: 9809 at its start, after blanks, selects the scan reader, anything else the reader for
 * plain columns, and plainFile records the choice. Both readers drop the old points, skip lines
 * that make no finite point, refuse a file with too many points or an overlong line, and return
 * false when no point remains. A scan also fills i0Curve and iCurve, index for index with the
 * points. save writes a commented table that load takes as a plain file.
 */
#include "app/LineReader.h"
#include "spectrum/XafsSpectrum.h"
#include "support/CoreTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cmath>

// Expected energies and absorptions come from tests/data/spectrumfiles/expected_9809.py.
class TestSpectrumFile : public QObject
{
    Q_OBJECT

private:
    // Deleted with its files when the test object goes. Several data rows reuse one file name, and
    // each write replaces the file of the row before.
    QTemporaryDir tmp;

    // Returns the full path, or an empty string if the file cannot be opened. The file is closed,
    // and so flushed, when f goes out of scope, before the caller uses the path.
    QString writeFile(const QString &name, const QByteArray &text)
    {
        QFile f(tmp.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(text);
        return f.fileName();
    }

    // The newline at the end of the last line yields one more, empty item: a file of eight lines
    // gives nine entries.
    static QStringList readLines(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    }

    // A spectrum with stale contents, to see that a read replaces them.
    static XafsSpectrum staleSpectrum()
    {
        // Each scan curve gets one point, so a size of 1 after a read means the curve was left
        // alone, and 0 that it was cleared.
        XafsSpectrum x;
        x.append(1, 2);
        x.append(3, 4);
        x.i0Curve.append(1, 5);
        x.iCurve.append(1, 6);
        return x;
    }

private slots:
    void initTestCase()
    {
        initCoreTestGlobals();
        QVERIFY(tmp.isValid());
    }

    // Comment and title lines, a blank line, a line of one item and a line with a value that is
    // not a number are all skipped; further columns are ignored.
    void plainFileWithTitles()
    {
        XafsSpectrum x = staleSpectrum();
        QVERIFY(x.load(QFINDTESTDATA("../data/spectrumfiles/plain_with_title.dat")));
        QCOMPARE(x.plainFile, 1);
        QCOMPARE(x.points, (QVector<QPointF>{{8000, 1.5}, {8010, 1.7}}));
        QCOMPARE(x.minX, 8000.0);
        QCOMPARE(x.maxX, 8010.0);
        QCOMPARE(x.minY, 1.5);
        QCOMPARE(x.maxY, 1.7);
        QCOMPARE(x.minYIndex, 0);
        QCOMPARE(x.maxYIndex, 1);
        // The I0 and I curves belong to "9809" reads only.
        QCOMPARE(x.i0Curve.points.size(), 1);
    }

    // A title line without "#" is no point: it must not become one at (0, 0).
    void titleLineIsNotAPoint_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("column names") << QByteArray("Energy Absorption\n8000 1.5\n") << 1;
        // One number is not enough, in whichever column it stands. A conversion that gives 0 for
        // text would turn this line into (0, 1.5) and the next row's into (8000, 0).
        QTest::newRow("name and number") << QByteArray("E 1.5\n8000 1.5\n") << 1;
        QTest::newRow("number and name") << QByteArray("8000 mu\n8000 1.5\n") << 1;
        QTest::newRow("titles only") << QByteArray("Energy Absorption\nkeV a.u.\n") << 0;
        QTest::newRow("comments only") << QByteArray("# a\n#b c\n\n") << 0;
    }

    void titleLineIsNotAPoint()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, count);
        Spectrum s;
        const bool ok = s.readXY(writeFile(QStringLiteral("titles.dat"), text));
        // The return value says whether at least one point was read, not just whether the file
        // could be opened.
        QCOMPARE(ok, count > 0);
        QCOMPARE(s.points.size(), count);
        for (const QPointF &p : s.points)
            QCOMPARE(p, QPointF(8000, 1.5));
    }

    void missingFile()
    {
        // The old points go even though nothing could be read, and the range returns to its start
        // values. A file that cannot be opened counts as plain.
        XafsSpectrum x = staleSpectrum();
        QVERIFY(!x.load(tmp.filePath(QStringLiteral("no-such-file.dat"))));
        QVERIFY(x.points.isEmpty());
        QCOMPARE(x.plainFile, 1);
        QCOMPARE(x.minX, 1e300);
        QVERIFY(XafsSpectrum::isPlainFile(tmp.filePath(QStringLiteral("no-such-file.dat"))));
    }

    void recognise9809_data()
    {
        QTest::addColumn<QByteArray>("firstLine");
        QTest::addColumn<bool>("is9809");
        QTest::newRow("9809") << QByteArray("9809  scan") << true;
        // The mark is a prefix, so further digits after 9809 do not matter.
        QTest::newRow("98091") << QByteArray("98091 title") << true;
        QTest::newRow("leading blank") << QByteArray(" 9809") << true;
        QTest::newRow("leading tab") << QByteArray("\t 9809 x") << true;
        QTest::newRow("9808") << QByteArray("9808 title") << false;
        QTest::newRow("too short") << QByteArray("980") << false;
        QTest::newRow("letter first") << QByteArray("X9809") << false;
        QTest::newRow("empty file") << QByteArray() << false;
    }

    void recognise9809()
    {
        QFETCH(QByteArray, firstLine);
        QFETCH(bool, is9809);
        // The second line is the same in every row but the last, so only the first line can
        // decide. The last row writes a file of no bytes at all.
        const QString path = writeFile(QStringLiteral("sniff.dat"),
                                       firstLine.isEmpty() ? QByteArray() : firstLine + "\nOffset\n");
        // The sniffing exists twice, by path and on an open stream, and the two must give opposite
        // answers for the same file.
        QCOMPARE(XafsSpectrum::isPlainFile(path), !is9809);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        QTextStream in(&f);
        in.readLine(); // is9809File starts from the top whatever was read before
        QCOMPARE(XafsSpectrum::is9809File(in), is9809);
    }

    // "D=" on the "Offset" line wins over an earlier one; one after it is data, and ignored.
    void read9809Fixture()
    {
        XafsSpectrum x = staleSpectrum();
        QVERIFY(x.load(QFINDTESTDATA("../data/spectrumfiles/scan_9809.dat")));
        QCOMPARE(x.plainFile, 0);
        const double E[4] = {7949.82777372, 8004.24969409, 8048.34442063, 8115.4349132};
        // The absorption is ln(I0 / I), for instance ln(100000 / 60000) = 0.5108. The last line
        // has I0 = 0, where the logarithm does not exist, and gets the value 1.
        const double mu[4] = {0.510825623766, 0.69314718056, 0.916290731874, 1};
        const double i0[4] = {100000, 100000, 100000, 0};
        const double i[4] = {60000, 50000, 40000, 30000};
        QCOMPARE(x.points.size(), 4);
        QCOMPARE(x.i0Curve.points.size(), 4);
        QCOMPARE(x.iCurve.points.size(), 4);
        for (int k = 0; k < 4; k++) {
            QVERIFY2(nearlyEqual(x.points[k].x(), E[k], 1e-10), qPrintable(QString::number(x.points[k].x(), 'g', 12)));
            QVERIFY(nearlyEqual(x.points[k].y(), mu[k], 1e-10));
            // The three curves share the energy of each point and keep the raw counts as values.
            QCOMPARE(x.i0Curve.points[k], QPointF(x.points[k].x(), i0[k]));
            QCOMPARE(x.iCurve.points[k], QPointF(x.points[k].x(), i[k]));
        }
        QCOMPARE(x.i0Curve.minY, 0.0);
        QCOMPARE(x.iCurve.maxY, 60000.0);
    }

    void crystalSpacing_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("energy");
        QTest::newRow("default d") << QByteArray("9809\nOffset\n 1 14.22 0 100 50\n") << 8048.5240981;
        // The energy goes as 1/d, so 3.0 in place of the default 3.13553 gives 8048.524 · 3.13553
        // / 3 = 8412.13.
        QTest::newRow("d on an early header line")
            << QByteArray("9809 D= 3.0\nOffset 0 0\n 1 14.22 0 100 50\n") << 8412.12958844;
        // No item follows the mark, so the default spacing stays in force.
        QTest::newRow("D= as last item is no spacing")
            << QByteArray("9809\nOffset D=\n 1 14.22 0 100 50\n") << 8048.5240981;
    }

    void crystalSpacing()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, energy);
        XafsSpectrum x;
        QVERIFY(x.read9809(writeFile(QStringLiteral("spacing.dat"), text)));
        QCOMPARE(x.points.size(), 1);
        QVERIFY2(nearlyEqual(x.points[0].x(), energy, 1e-10), qPrintable(QString::number(x.points[0].x(), 'g', 12)));
        // The counts are 100 and 50 in each row, so the absorption is ln 2 whatever the spacing.
        QVERIFY(nearlyEqual(x.points[0].y(), std::log(2.0), 1e-12));
    }

    // Without data lines there is no spectrum: the read fails, and nothing stale survives it.
    void read9809WithoutData_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The lines are well formed, but data begin only after the "Offset" line, so these are not
        // read.
        QTest::newRow("no Offset line") << QByteArray("9809\n 1 14.22 0 100 50\n 2 14.2 0 100 50\n");
        QTest::newRow("Offset, no lines after") << QByteArray("9809\nOffset\n");
        // Four numbers where a data line needs five.
        QTest::newRow("only short lines") << QByteArray("9809\nOffset\n 1 14.22 0 100\n\n");
    }

    void read9809WithoutData()
    {
        QFETCH(QByteArray, text);
        XafsSpectrum x = staleSpectrum();
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^No data line in 9809 file")));
        QVERIFY(!x.load(writeFile(QStringLiteral("nodata.dat"), text)));
        // The kind of file is recorded even though the read fails.
        QCOMPARE(x.plainFile, 0);
        QVERIFY(x.points.isEmpty());
        QVERIFY(x.i0Curve.points.isEmpty());
        QVERIFY(x.iCurve.points.isEmpty());
        // The range of the curve has to be reset together with its points.
        QCOMPARE(x.i0Curve.maxY, -1e300);
    }

    // "nan", "inf" and numbers beyond the double range are numbers, but no point of a spectrum:
    // they are skipped, counted on one debug line, and the range stays finite. A title item
    // beside one is still just a title line. Energies by hand: 12398.424360387684 /
    // (2 · 3.13553 · sin(14.22°)) = 8048.5240981; θ = 0 puts E at infinity, and
    // I0 / I = 1e300 / 1e-300 overflows, so its ln(I0 / I) is infinite.
    void nonFiniteValues_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<int>("firstLine");
        const double e = 8048.5240981;
        QTest::newRow("plain") << QByteArray(
            "# E mu\n8000 1.5\nnan 1.6\n8010 inf\n8020 -inf\n8030 1e999\nEnergy 1e999\n"
            "8040 NaN\n-1e999 2\n8050 1.7\n")
                               << QVector<QPointF> {{8000, 1.5}, {8050, 1.7}} << 6 << 3;
        QTest::newRow("plain, nothing finite") << QByteArray("nan nan\n8000 INF\n") << QVector<QPointF>() << 2 << 1;
        QTest::newRow("9809") << QByteArray(
            "9809\nOffset\n 1 14.22 0 100 50\n 2 nan 0 100 50\n 3 0 0 100 50\n 4 14.22 0 inf 50\n"
            " 5 14.22 0 1e300 1e-300\n 6 14.22 0 100 nan\n 7 14.22 0 100 25\n")
                              << QVector<QPointF> {{e, std::log(2.0)}, {e, std::log(4.0)}} << 5 << 4;
    }

    void nonFiniteValues()
    {
        QFETCH(QByteArray, text);
        QFETCH(QVector<QPointF>, points);
        QFETCH(int, skipped);
        QFETCH(int, firstLine);
        XafsSpectrum x = staleSpectrum();
        const QString path = writeFile(QStringLiteral("nonfinite.dat"), text);
        // Given as plain text, the whole message has to match, so the count, the line number and
        // the path are all checked.
        QTest::ignoreMessage(
            QtDebugMsg,
            qPrintable(QStringLiteral("Skipped %1 point(s) with a value that is not finite, the first on "
                                      "line %2 of \"%3\"")
                           .arg(skipped)
                           .arg(firstLine)
                           .arg(path)));
        // With nothing left to keep, a second message follows the one about skipped points.
        if (points.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^No data point in file")));
        QCOMPARE(x.load(path), !points.isEmpty());
        QCOMPARE(x.points.size(), points.size());
        for (int k = 0; k < points.size(); k++) {
            QVERIFY(nearlyEqual(x.points[k].x(), points[k].x(), 1e-10));
            QVERIFY(nearlyEqual(x.points[k].y(), points[k].y(), 1e-12));
        }
        if (points.isEmpty()) {
            // Skipped values must not reach the extremes, not even when no good point follows.
            QCOMPARE(x.minX, 1e300);
            QCOMPARE(x.maxY, -1e300);
            return;
        }
        // Works for both kinds of file because the expected points never fall in energy or value:
        // the scan rows share one energy and rise from ln 2 to ln 4.
        QVERIFY(nearlyEqual(x.minX, points.first().x(), 1e-10));
        QVERIFY(nearlyEqual(x.maxX, points.last().x(), 1e-10));
        QVERIFY(nearlyEqual(x.minY, points.first().y(), 1e-12));
        QVERIFY(nearlyEqual(x.maxY, points.last().y(), 1e-12));
        if (x.plainFile == 0) {
            // The I0 and I of the kept lines only: 100 and 100, 50 and 25.
            QCOMPARE(x.i0Curve.points.size(), 2);
            QCOMPARE(x.i0Curve.minY, 100.0);
            QCOMPARE(x.i0Curve.maxY, 100.0);
            QCOMPARE(x.iCurve.minY, 25.0);
            QCOMPARE(x.iCurve.maxY, 50.0);
        }
    }

    // A file of more points than any spectrum has is refused before it fills the memory, and
    // keeps nothing, not even the room its points took. The limit is set low here so that a
    // file of a few megabytes goes past it; lines that are no point do not count.
    void tooManyPoints_data()
    {
        QTest::addColumn<bool>("scan9809");
        QTest::addColumn<int>("limit");
        // A file with exactly as many points as the limit is still accepted; the next row, with a
        // limit one lower, is refused.
        QTest::newRow("plain, at the limit") << false << 200000;
        QTest::newRow("plain, one over") << false << 199999;
        QTest::newRow("9809, at the limit") << true << 200000;
        QTest::newRow("9809, one over") << true << 199999;
    }

    void tooManyPoints()
    {
        QFETCH(bool, scan9809);
        QFETCH(int, limit);
        const int count = 200000;
        QByteArray text = scan9809 ? "9809\nOffset\n" : "# E mu\n";
        // Twenty bytes a line cover the 18 of a scan line, so the text is not reallocated while it
        // grows.
        text.reserve(count * 20);
        for (int k = 0; k < count; k++) {
            text += scan9809 ? " 1 14.22 0 100 50\n" : "8000.5 1.25\n";
            // Halfway, two lines that make no point are added. If they counted, the rows at the
            // limit would go over it.
            if (k == count / 2)
                text += scan9809 ? " 1 nan 0 100 50\n short line\n" : "# remark\nnan 1\n";
        }
        const QString path = writeFile(QStringLiteral("many.dat"), text);
        const bool refused = limit < count;
        // A refused file says only that; one read whole tells of its skipped point.
        if (refused)
            QTest::ignoreMessage(
                QtDebugMsg,
                qPrintable(QStringLiteral("More than %1 points, file refused: \"%2\"").arg(limit).arg(path)));
        else
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Skipped 1 point\\(s\\)")));
        XafsSpectrum x = staleSpectrum();
        // The readers are called directly here because they take the limit as an argument.
        const bool ok = scan9809 ? read9809Curves(path, x, x.i0Curve, x.iCurve, limit) : x.readXY(path, limit);
        QCOMPARE(ok, !refused);
        QCOMPARE(x.points.size(), refused ? 0 : count);
        if (refused) {
            // A size of 0 would not show that the memory was given back, since a cleared vector
            // may keep its buffer.
            QCOMPARE(x.points.capacity(), 0);
            QCOMPARE(x.minX, 1e300);
            QCOMPARE(x.maxY, -1e300);
            QCOMPARE(x.minYIndex, Spectrum::noMinYIndex);
        } else {
            // 8048.5240981 eV and ln(100 / 50) for every scan line, as in crystalSpacing.
            const QPointF last = scan9809 ? QPointF(8048.5240981, std::log(2.0)) : QPointF(8000.5, 1.25);
            QVERIFY(nearlyEqual(x.points.last().x(), last.x(), 1e-10));
            QVERIFY(nearlyEqual(x.points.last().y(), last.y(), 1e-12));
        }
        if (scan9809) {
            // Holds in both cases: either all three lists have the full count or all three are
            // empty.
            QCOMPARE(x.i0Curve.points.size(), x.points.size());
            QCOMPARE(x.iCurve.points.size(), x.points.size());
            if (refused) {
                QCOMPARE(x.i0Curve.points.capacity(), 0);
                QCOMPARE(x.iCurve.maxY, -1e300);
            }
        } else {
            QCOMPARE(x.i0Curve.points.size(), 1); // a plain read leaves the scan curves alone
        }
    }

    // Every column at a hand-set state: pre and post at the effective energy, the energy
    // column less eCorr, the double-normalised value 0 past its own points.
    // A line longer than the cap refuses the file, plain or "9809", whatever came before.
    void tooLongLineRefused_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("plain, first line") << QByteArray();
        // The points read before the long line must be dropped as well, so a refused file never
        // leaves a partial spectrum.
        QTest::newRow("plain, after points") << QByteArray("8900 0.1\n8910 0.2\n");
        QTest::newRow("9809, in the data") << QByteArray("9809 scan\nD= 3.1\nOffset\n1 10 2 100 50\n");
    }
    void tooLongLineRefused()
    {
        QFETCH(QByteArray, head);
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("long.dat"));
        // One character over the cap, the shortest line that has to be refused.
        QVERIFY(writeLongLineFile(file, head, maxLineLength + 1));
        XafsSpectrum s;
        QTest::ignoreMessage(QtDebugMsg, qPrintable(longLineMessage(file)));
        QVERIFY(!s.load(file));
        QVERIFY(s.points.isEmpty());
        QVERIFY(s.i0Curve.points.isEmpty());
    }

    void writerLayout_data()
    {
        QTest::addColumn<bool>("subtractECorr");
        QTest::addColumn<QStringList>("rows");
        // The columns are the effective energy 8000 - 2, the double-normalised value, the raw
        // value, then pre = 0.25 + 1e-5·7998 = 0.32998 and post = 1 + 2e-5·7998 = 1.15996.
        QTest::newRow("as is") << false
                               << QStringList{"7998\t0.1\t0.3\t0.32998\t1.15996", "8008\t0\t0.5\t0.33008\t1.16016"};
        // Only the first column changes, 7998 - 1.5 = 7996.5; pre and post are still taken at
        // 7998.
        QTest::newRow("eCorr subtracted")
            << true << QStringList{"7996.5\t0.1\t0.3\t0.32998\t1.15996", "8006.5\t0\t0.5\t0.33008\t1.16016"};
    }

    void writerLayout()
    {
        QFETCH(bool, subtractECorr);
        QFETCH(QStringList, rows);
        XafsSpectrum x;
        x.append(8000, 0.3);
        x.append(8010, 0.5);
        x.shifted = true;
        x.shift = 2;
        x.eCorr = 1.5;
        x.edge = 8980.5;
        x.dMut = 0.75;
        // One point for two rows: the second row has no value of its own and shows 0.
        x.preBaseDoubleNormalized.append(7998, 0.1);
        x.pre.linear = 1;
        x.pre.c0 = 0.25;
        x.pre.slope = 1e-5;
        // C and D appear in the header line only. With linear set, the pre column is c0 plus slope
        // times energy, without them.
        x.pre.C = 123.5;
        x.pre.D = -4;
        x.post.linear = 1;
        x.post.c0 = 1;
        x.post.slope = 2e-5;
        const QString path = tmp.filePath(QStringLiteral("written.dat"));
        QVERIFY(x.save(path, subtractECorr));
        const QStringList expected = QStringList{"###Sorbentine::XafsSpectrum",
                                                 "# midx    : 8980.5",
                                                 "# dMut    : 0.75",
                                                 "# pre   vic : 0.25 1e-05 123.5 -4",
                                                 "# poste vic : 1 2e-05 0 0",
                                                 "#",
                                                 "# x  double-normalized-pre-base y pre post"}
                                     + rows + QStringList{""};
        // The lists match only if the file ends in a newline, which gives the closing empty item.
        QCOMPARE(readLines(path), expected);
    }

    void writerReplacesExistingFile()
    {
        // Much longer than what is written next, so any part of the old file left standing would
        // show.
        const QString path = writeFile(QStringLiteral("old.dat"), QByteArray(4000, 'x'));
        XafsSpectrum x;
        x.append(8000, 1);
        QVERIFY(x.save(path, false));
        const QStringList lines = readLines(path);
        // Seven header lines, one point and the empty item after the last newline.
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[0], QStringLiteral("###Sorbentine::XafsSpectrum"));
    }

    // A file that cannot be written is a failure, and says so.
    void writerFailureReported()
    {
        XafsSpectrum x;
        x.append(8000, 1);
        // The parent directories do not exist, and save is not expected to create them.
        const QString nowhere = tmp.filePath(QStringLiteral("no/such/dir/out.dat"));
        QTest::ignoreMessage(
            QtDebugMsg,
            QRegularExpression(QStringLiteral("^Can't write ") + QRegularExpression::escape(nowhere) + ": "));
        QVERIFY(!x.save(nowhere, false));
        // The path is escaped because it may contain characters with a meaning in a regular
        // expression. The reason after the colon is left open, as it comes from the system.
        QTest::ignoreMessage(
            QtDebugMsg,
            QRegularExpression(QStringLiteral("^Can't write ") + QRegularExpression::escape(tmp.path()) + ": "));
        QVERIFY(!x.save(tmp.path(), false)); // a directory
        QVERIFY(QFileInfo(tmp.path()).isDir());

        // A write that fails part way (no room beyond 16 bytes) keeps the old file.
        for (int k = 1; k < 20; ++k)
            x.append(8000 + k, 1 + 0.01 * k);
        const QString old = tmp.filePath(QStringLiteral("old-std.dat"));
        QVERIFY(writeTestFile(old, "GOOD"));
        // Collects the messages so that they can be counted: exactly one is expected for the
        // failed save.
        CapturedMessages messages;
        bool saved;
        {
            // The limit holds only to the end of this block, so saved is declared outside it and
            // the checks that follow can use files freely.
            FileSizeLimit limit(16);
            saved = x.save(old, false);
        }
        QVERIFY(!saved);
        QCOMPARE(readTestFile(old), QByteArray("GOOD"));
        QCOMPARE(messages.startingWith(QStringLiteral("Can't write ") + old + QStringLiteral(": ")).size(), 1);
        // The same save to the same path succeeds once the limit is gone, so the failed attempt
        // left nothing in its way.
        QVERIFY(x.save(old, false));
        QVERIFY(readTestFile(old).startsWith("###Sorbentine::XafsSpectrum\n"));
    }

    // A written file reads back as a plain file of (x, double-normalised value).
    void roundTrip_data()
    {
        QTest::addColumn<double>("eCorr");
        QTest::addColumn<bool>("subtract");
        QTest::newRow("plain") << 0.0 << false;
        QTest::newRow("eCorr subtracted") << 2.5 << true;
    }

    void roundTrip()
    {
        QFETCH(double, eCorr);
        QFETCH(bool, subtract);
        Spectrum s;
        // 101 points from 8900 to 9100 in steps of 2: a step of height 1 centred on 8980, over a
        // background rising by 1e-4 per unit. At 8980 the value is 0.2 + 0.008 + 0.5 = 0.708.
        for (int k = 0; k <= 100; k++) {
            const double e = 8900 + 2 * k;
            s.append(e, 0.2 + 1e-4 * (e - 8900) + 0.5 + std::atan((e - 8980) / 3) / M_PI);
        }
        const XafsSpectrum x(s, QStringLiteral("edge"), 1, eCorr, SuggestElm());
        // One normalised value for each point, so save has no row to fill with 0 and the
        // comparison below can go by index.
        QCOMPARE(x.preBaseDoubleNormalized.points.size(), s.points.size());
        const QString path = tmp.filePath(QStringLiteral("roundtrip.dat"));
        QVERIFY(x.save(path, subtract));
        XafsSpectrum back;
        QVERIFY(back.load(path));
        // The header lines start with "#", so the file is recognised as plain and they are
        // skipped.
        QCOMPARE(back.plainFile, 1);
        QCOMPARE(back.points.size(), s.points.size());
        for (int k = 0; k < s.points.size(); k++) {
            // The reader takes the first two columns, so what comes back as y is the
            // double-normalised value and not the raw one. The energy is lower by eCorr if that
            // was subtracted.
            const QPointF want(s.points[k].x() - (subtract ? eCorr : 0), x.preBaseDoubleNormalized.points[k].y());
            // Compared within tolerances, because the values have passed through decimal text.
            QVERIFY(qAbs(back.points[k].x() - want.x()) <= 1e-6 * want.x());
            QVERIFY2(qAbs(back.points[k].y() - want.y()) <= 1e-5 * qMax(1.0, qAbs(want.y())),
                     qPrintable(QStringLiteral("%1: %2 vs %3").arg(k).arg(back.points[k].y()).arg(want.y())));
        }
    }
};

QTEST_GUILESS_MAIN(TestSpectrumFile)
#include "tst_spectrumfile.moc"
