/*
 * Checks the element, edge, unit and Victoreen coefficient tables together with the lookups that
 * read them. The symbol, edge and unit tests compare fixed tables with literal values. The
 * Victoreen tests call loadVictoreenTable, which fills the global victoreenTable and
 * victoreenCount either from the built-in resource or from a small text file written to a
 * temporary directory. Because those globals outlive a test, cleanup reloads the built-in table
 * after each test run, so that a test which loads its own file does not affect the next.
 */
#include "spectrum/ElementTable.h"
#include "support/CoreTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending. QFETCH finds a column by its name, so a column and
// the variable fetched from it must be renamed together.
class TestElementTable : public QObject
{
    Q_OBJECT

private:
    // Holds the files made by writeFile; the directory is deleted along with the test object.
    QTemporaryDir tmp;

    // A data line of 21 fields: symbol, Z, K energy, then 18 further values.
    static QByteArray dataLine(const char *symbol, int Z, double kEnergy)
    {
        // Twelve significant digits keep the energies used here exact in the text, for example
        // 99.25.
        QByteArray line = QByteArray(symbol) + ' ' + QByteArray::number(Z) + ' '
                          + QByteArray::number(kEnergy, 'g', 12);
        // Three fields are already written, so i from 3 to 20 adds 18 and brings the line to 21.
        for (int i = 3; i < 21; i++)
            line += " 1";
        // The blank before the line feed mirrors the resource, where resourceLayout requires it on
        // each element line.
        return line + " \n";
    }

    // Returns the full path of the new file, or an empty string if it cannot be opened. The QFile
    // closes when the function returns, so the text is flushed before a caller hands the path to
    // the loader.
    QString writeFile(const QString &name, const QByteArray &text)
    {
        QFile f(tmp.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(text);
        return f.fileName();
    }

private slots:
    void initTestCase()
    {
        initCoreTestGlobals();
        // A failure here, in initTestCase, stops all tests from running, so the later ones may
        // rely on the directory.
        QVERIFY(tmp.isValid());
    }

    void cleanup()
    {
        // Every test starts from the built-in table.
        loadVictoreenTable();
    }

    // The match is exact: case counts and blanks are not trimmed, so "fe" and "Fe " both give -1.
    // A single blank is the symbol of entry 0, whereas an empty string matches nothing. Deuterium
    // sits at 110, after Mt at 109, so its result is a table index and not a true atomic number.
    void atomicNumber_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<int>("Z");
        QTest::newRow("Fe") << "Fe" << 26;
        QTest::newRow("lower case") << "fe" << -1;
        QTest::newRow("upper case") << "FE" << -1;
        QTest::newRow("blank") << " " << 0;
        QTest::newRow("deuterium") << "D" << 110;
        QTest::newRow("H") << "H" << 1;
        QTest::newRow("U") << "U" << 92;
        QTest::newRow("Mt") << "Mt" << 109;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("unknown") << "Xx" << -1;
        QTest::newRow("padded") << "Fe " << -1;
    }

    void atomicNumber()
    {
        QFETCH(QString, symbol);
        QFETCH(int, Z);
        // The leading :: picks the global function; without it the name would find this test slot.
        QCOMPARE(::atomicNumber(symbol), Z);
    }

    void elementTableLayout()
    {
        // The index must equal Z throughout, because the result of atomicNumber is used directly
        // as an index.
        for (int z = 0; z < elementCount; z++)
            QCOMPARE(elementTable[z].Z, z);
        QCOMPARE(elementTable[0].weight, 0.0);
        QCOMPARE(elementTable[1].weight, 1.0079);
        QCOMPARE(elementTable[2].weight, 4.0026);
        QCOMPARE(elementTable[6].weight, 12.011);
        QCOMPARE(elementTable[26].weight, 55.847);
        QCOMPARE(elementTable[28].weight, 58.96);
        QCOMPARE(elementTable[29].weight, 63.546);
        QCOMPARE(elementTable[92].weight, 238.051);
        QCOMPARE(elementTable[96].weight, 247.07);
        QCOMPARE(elementTable[97].weight, 247.07);
        QCOMPARE(elementTable[100].weight, 257.095);
        QCOMPARE(elementTable[110].weight, 2.01355321);
        // Entries 101 to 109 carry no weight and hold 0, so code that divides by a weight has to
        // expect that.
        for (int z = 101; z <= 109; z++)
            QCOMPARE(elementTable[z].weight, 0.0);
    }

    // From H to Fm the weights rise, except for the four known inversions and Cm = Bk.
    void weightsIncreaseExceptKnownPairs()
    {
        const QList<int> decreasesAt = {19, 53, 91, 93}; // K, I, Pa, Np below their predecessor
        // Starts at 2 so that the first pair is H and He, and stops at 100 because the weights
        // after it are 0.
        for (int z = 2; z <= 100; z++) {
            const double prev = elementTable[z - 1].weight;
            const double w = elementTable[z].weight;
            // The listed pairs must really fall, so a corrected weight that removes an inversion
            // fails here too until the list is changed.
            if (decreasesAt.contains(z))
                QVERIFY2(w < prev, qPrintable(elementTable[z].symbol));
            else if (z == 97)
                QCOMPARE(w, prev);
            else
                QVERIFY2(w > prev, qPrintable(elementTable[z].symbol));
        }
    }

    // Case is ignored, and Roman and Arabic numerals are both accepted for the L edges. Any other
    // name here, such as "M1", "L4" or an empty one, falls back to 0, which is also the index of
    // K, so a caller cannot tell an unknown name from K by the result.
    void edgeIndex_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("K") << "K" << 0;
        QTest::newRow("k") << "k" << 0;
        QTest::newRow("LI") << "LI" << 1;
        QTest::newRow("l1") << "l1" << 1;
        QTest::newRow("L2") << "L2" << 2;
        QTest::newRow("l2") << "l2" << 2;
        QTest::newRow("LII") << "LII" << 2;
        QTest::newRow("L3") << "L3" << 3;
        QTest::newRow("LIII") << "LIII" << 3;
        QTest::newRow("liii") << "liii" << 3;
        QTest::newRow("Liii") << "Liii" << 3;
        QTest::newRow("M1") << "M1" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("L4") << "L4" << 0;
    }

    void edgeIndex()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QCOMPARE(::edgeIndex(name), index);
    }

    void smallTables()
    {
        // The order matches the results of edgeIndex and the first four places of the edge array
        // in a Victoreen entry.
        QCOMPARE(edgeNames[0], QStringLiteral("K"));
        QCOMPARE(edgeNames[1], QStringLiteral("LI"));
        QCOMPARE(edgeNames[2], QStringLiteral("LII"));
        QCOMPARE(edgeNames[3], QStringLiteral("LIII"));
        QCOMPARE(unitTable[0].name, QStringLiteral("eV"));
        // eV values get two decimals and the other units five; the blank in the format reserves a
        // column for the sign, so positive and negative numbers line up.
        QCOMPARE(QByteArray(unitTable[0].format), QByteArray("% 8.2f"));
        QCOMPARE(unitTable[1].name, QStringLiteral("keV"));
        QCOMPARE(unitTable[2].name, QStringLiteral("A"));
        QCOMPARE(unitTable[3].name, QStringLiteral("deg"));
        for (int i = 1; i < 4; i++)
            QCOMPARE(QByteArray(unitTable[i].format), QByteArray("% 8.5f"));
    }

    void nonNegative_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        QTest::newRow("positive") << 2.5 << 2.5;
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("negative") << -3.0 << 0.0;
        // NaN has to become 0. A test written as x < 0 ? 0 : x would let it through, since each
        // ordered comparison with NaN is false.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0.0;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity()
                                  << std::numeric_limits<double>::infinity();
    }

    void nonNegative()
    {
        QFETCH(double, x);
        QFETCH(double, expected);
        QCOMPARE(::nonNegative(x), expected);
    }

    void builtInTable()
    {
        loadVictoreenTable();
        // Entry 0 comes from the title line and 92 elements follow, which makes 93 and keeps the
        // index equal to Z.
        QCOMPARE(victoreenCount, 93);
        const VictoreenEntry &e0 = victoreenTable[0];
        QCOMPARE(e0.Z, 0);
        for (int k = 0; k < 5; k++) {
            QCOMPARE(e0.edge[k], 0.0);
            QCOMPARE(e0.C[k], 0.0);
            QCOMPARE(e0.D[k], 0.0);
        }
        for (int z = 1; z <= 92; z++)
            QCOMPARE(victoreenTable[z].Z, z);
        // Energies are stored in keV; the factor 1000 gives eV.
        QCOMPARE(victoreenTable[29].edge[0] * 1000, 8984.36029);
        // Hydrogen has coefficients but no K edge, so an edge of 0 does not mean that the row is
        // empty.
        QCOMPARE(victoreenTable[1].edge[0], 0.0);
        QCOMPARE(victoreenTable[1].C[0], 0.0127);
        QCOMPARE(victoreenTable[1].D[0], 0.00000466);
    }

    // The rows written out in full, field by field: K, LI, LII, LIII, M1 as (edge, C, D).
    void sampleRows_data()
    {
        QTest::addColumn<int>("Z");
        QTest::addColumn<QVector<double>>("values");
        QTest::newRow("Li") << 3 << QVector<double>{0.55, 0.15, 0.000494, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("Ca") << 20
                            << QVector<double>{4.038309296, 55.8, 7.56, 0.399, 0, 0, 0.35, 0, 0, 0.346, 0, 0, 0, 0, 0};
        QTest::newRow("Fe") << 26 << QVector<double> {7.11326288, 126,   27.2, 0.849, 9.95, 0.433, 0.722, 0,
                                                      0,          0.709, 0,    0,     0,    0,     0};
        QTest::newRow("Cu") << 29 << QVector<double> {8.98436029, 176,   48.3, 1.1, 15.6, 0.779, 0.954, 0,
                                                      0,          0.935, 0,    0,   0,    0,     0};
        QTest::newRow("W") << 74 << QVector<double> {69.496, 0,      0,   12.096, 390,   161,  11.539, 338,
                                                     129,    10.197, 190, 55.2,   4.374, 65.3, 11.9};
        QTest::newRow("U") << 92
                           << QVector<double>{115.009, 0, 0, 21.762, 0, 0, 20.946, 0, 0, 17.158, 0, 0, 0, 0, 0};
    }

    void sampleRows()
    {
        QFETCH(int, Z);
        QFETCH(QVector<double>, values);
        loadVictoreenTable();
        const VictoreenEntry &e = victoreenTable[Z];
        // Each shell k takes three values starting at 3 * k. For Fe and k = 1 these are 0.849,
        // 9.95 and 0.433, the LI edge with its C and D.
        for (int k = 0; k < 5; k++) {
            QCOMPARE(e.edge[k], values[3 * k]);
            QCOMPARE(e.C[k], values[3 * k + 1]);
            QCOMPARE(e.D[k], values[3 * k + 2]);
        }
    }

    // Well-known edge energies (keV) of rows the generator filled from tabulated data.
    void tabulatedEdges_data()
    {
        QTest::addColumn<int>("Z");
        QTest::addColumn<int>("edge");
        QTest::addColumn<double>("keV");
        QTest::newRow("Ti K") << 22 << 0 << 4.966;
        QTest::newRow("Mn K") << 25 << 0 << 6.539;
        QTest::newRow("Ni K") << 28 << 0 << 8.333;
        QTest::newRow("Zn K") << 30 << 0 << 9.659;
        QTest::newRow("Se K") << 34 << 0 << 12.658;
        QTest::newRow("Mo K") << 42 << 0 << 20.000;
        QTest::newRow("Pt LIII") << 78 << 3 << 11.564;
        QTest::newRow("Au LIII") << 79 << 3 << 11.919;
        QTest::newRow("Pb LIII") << 82 << 3 << 13.035;
    }

    void tabulatedEdges()
    {
        QFETCH(int, Z);
        QFETCH(int, edge);
        QFETCH(double, keV);
        loadVictoreenTable();
        // The tolerance is 0.2 percent of the expected energy, about 0.023 keV for Pt LIII at
        // 11.564. On failure the message shows the energy found.
        QVERIFY2(qAbs(victoreenTable[Z].edge[edge] - keV) <= 0.002 * keV,
                 qPrintable(QString::number(victoreenTable[Z].edge[edge], 'g', 10)));
    }

    // Each listed edge energy comes with its wavelength 12.398424360387684 / E on the same line
    // (to the four or five digits some tabulated rows give).
    void resourceLayout()
    {
        QFile f(QStringLiteral(":/Victoreen1.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // Splitting text that ends in a line feed leaves an empty last piece, hence 94 pieces for
        // 93 lines.
        QCOMPARE(lines.size(), 94); // 93 lines, each ended by a line feed
        QVERIFY(lines.last().isEmpty());
        const QStringList title = QString::fromUtf8(lines[0]).simplified().split(QLatin1Char(' '));
        QCOMPARE(title.size(), 22);
        QCOMPARE(title[0], QStringLiteral("="));
        for (int z = 1; z <= 92; z++) {
            const QByteArray &raw = lines[z];
            QVERIFY(raw.endsWith(' '));
            // simplified() drops the trailing blank and merges runs of blanks, so the split gives
            // no empty fields.
            const QStringList f = QString::fromUtf8(raw).simplified().split(QLatin1Char(' '));
            QCOMPARE(f.size(), 21);
            QCOMPARE(f[0], elementTable[z].symbol);
            QCOMPARE(f[1].toInt(), z);
            // After symbol and Z, each of the four shells K to LIII takes four fields, energy
            // first and wavelength second. For k = 3 they are fields 14 and 15.
            for (int k = 0; k < 4; k++) {
                bool okE = false;
                bool okL = false;
                const double e = f[2 + 4 * k].toDouble(&okE);
                const double lambda = f[3 + 4 * k].toDouble(&okL);
                // Energy and wavelength are either both numbers or both not. An absent edge must
                // be written as a non-number, because a 0 would parse and then fail the product
                // check. For Cu K, 8.98436029 keV needs a wavelength near 1.38.
                QCOMPARE(okE, okL);
                if (okE)
                    QVERIFY2(qAbs(lambda * e - 12.398424360387684) < 1e-3 * 12.398424360387684,
                             qPrintable(QStringLiteral("Z %1 edge %2").arg(z).arg(k)));
            }
        }
    }

    // An index outside the table gives 0 instead of reading past it. This matters because
    // atomicNumber can return -1 for an unknown symbol and 110 for D, and both may reach
    // edgeEnergyKeV.
    void checkedEdgeEnergy_data()
    {
        QTest::addColumn<int>("Z");
        QTest::addColumn<int>("edge");
        QTest::addColumn<double>("keV");
        QTest::newRow("Cu K") << 29 << 0 << 8.98436029;
        QTest::newRow("U LIII") << 92 << 3 << 17.158;
        QTest::newRow("Z 0") << 0 << 0 << 0.0;
        QTest::newRow("Z -1 (unknown symbol)") << -1 << 0 << 0.0;
        QTest::newRow("Np, not listed") << 93 << 0 << 0.0;
        QTest::newRow("Fm, past the table") << 100 << 0 << 0.0;
        QTest::newRow("D, past the table") << 110 << 0 << 0.0;
        QTest::newRow("edge 4") << 29 << 4 << 0.0;
        QTest::newRow("edge -1") << 29 << -1 << 0.0;
    }

    void checkedEdgeEnergy()
    {
        QFETCH(int, Z);
        QFETCH(int, edge);
        QFETCH(double, keV);
        loadVictoreenTable();
        QCOMPARE(edgeEnergyKeV(Z, edge), keV);
    }

    // The built-in table is read by the first call only: a mark put into the table survives a
    // second call. Naming a file refills the table, and the next call reads the built-in one.
    void builtInTableReadOnce()
    {
        loadVictoreenTable();
        victoreenTable[29].edge[0] = 1.25;
        loadVictoreenTable();
        QCOMPARE(victoreenTable[29].edge[0], 1.25);
        QCOMPARE(victoreenCount, 93);

        // Rows are stored in file order and not by their Z, so the single row with Z 7 lands in
        // entry 0.
        loadVictoreenTable(writeFile(QStringLiteral("one.txt"), dataLine("X", 7, 0.5)));
        QCOMPARE(victoreenCount, 1);
        QCOMPARE(victoreenTable[0].Z, 7);
        loadVictoreenTable();
        QCOMPARE(victoreenCount, 93);
        QCOMPARE(victoreenTable[0].Z, 0);
        // The true value is back, which shows that the built-in table was read again and the mark
        // of 1.25 overwritten.
        QCOMPARE(victoreenTable[29].edge[0] * 1000, 8984.36029);
    }

    void commentLinesTakeNoIndex()
    {
        // Only lines whose first visible character is # are dropped. The title starts with = and
        // so takes entry 0, where its second word is not a number and reads as Z 0. H and He then
        // land at 1 and 2, in step with their Z.
        const QString path = writeFile(QStringLiteral("comments.txt"),
                                       "= title line that is too short but fills entry 0 0 0 0 0 0 0 0 0 0 0 0 0 \n"
                                       "# a comment\n"
                                       + dataLine("H", 1, 0.5) + "  #indented comment\n" + dataLine("He", 2, 0.7));
        loadVictoreenTable(path);
        QCOMPARE(victoreenCount, 3);
        QCOMPARE(victoreenTable[0].Z, 0);
        QCOMPARE(victoreenTable[1].Z, 1);
        QCOMPARE(victoreenTable[1].edge[0], 0.5);
        QCOMPARE(victoreenTable[2].Z, 2);
        QCOMPARE(victoreenTable[2].edge[0], 0.7);
    }

    // Short lines (an empty one too) would index past the fields; they are skipped.
    void shortLinesSkipped()
    {
        const QString path = writeFile(QStringLiteral("short.txt"),
                                       dataLine("X", 0, 0) + "\n" + "H 1 0.5 =\n" + dataLine("He", 2, 0.7));
        loadVictoreenTable(path);
        QCOMPARE(victoreenCount, 2);
        // Skipped lines use up no entry: He follows X directly and sits at index 1 although its Z
        // is 2.
        QCOMPARE(victoreenTable[1].Z, 2);
        QCOMPARE(victoreenTable[1].edge[0], 0.7);
    }

    // The table has room for 100 entries; a longer file stops there.
    void longFileStopsAtCapacity()
    {
        QByteArray text;
        // Each energy is its line number plus 0.25, so the last entry, 99, shows that the first
        // 100 lines were kept and the other 30 dropped.
        for (int z = 0; z < 130; z++)
            text += dataLine("X", z, z + 0.25);
        loadVictoreenTable(writeFile(QStringLiteral("long.txt"), text));
        QCOMPARE(victoreenCount, victoreenCapacity);
        QCOMPARE(victoreenTable[99].Z, 99);
        QCOMPARE(victoreenTable[99].edge[0], 99.25);
    }

    // Negative values are clamped to 0, except the K energy, which is kept as written.
    void clamping()
    {
        // The fields are symbol, Z, K energy, K wavelength, C and D. So -2.5 stays, C of -3
        // becomes 0 and D of 4 is kept.
        QByteArray line = "X 5 -2.5 1 -3 4";
        // Field 6 is the LI energy, here -0.7, and the rest are NaN; both kinds must end up as 0.
        for (int i = 6; i < 21; i++)
            line += (i == 6) ? " -0.7" : " nan";
        loadVictoreenTable(writeFile(QStringLiteral("clamp.txt"), line + "\n"));
        QCOMPARE(victoreenCount, 1);
        QCOMPARE(victoreenTable[0].Z, 5);
        QCOMPARE(victoreenTable[0].edge[0], -2.5);
        QCOMPARE(victoreenTable[0].C[0], 0.0);
        QCOMPARE(victoreenTable[0].D[0], 4.0);
        QCOMPARE(victoreenTable[0].edge[1], 0.0);
        QCOMPARE(victoreenTable[0].C[4], 0.0);
    }

    void missingFile()
    {
        // Has to be set before the load; the test also fails if the message never appears.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Cannot open \\[.*nothing.txt\\]")));
        loadVictoreenTable(tmp.filePath(QStringLiteral("nothing.txt")));
        // A failed load leaves a count of 0 and not the previous table, so even copper has no edge
        // energy until cleanup reloads the built-in data.
        QCOMPARE(victoreenCount, 0);
        QCOMPARE(edgeEnergyKeV(29, 0), 0.0);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestElementTable)
#include "tst_elementtable.moc"
