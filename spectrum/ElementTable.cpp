/*
 * Holds fixed tables of elements, edge names and energy units, and a run-time table of
 * absorption-edge data read from text. Symbol and edge name are turned into numbers by separate
 * lookups, and those two numbers then select one value of the edge table. Loading replaces the
 * whole edge table: lines are split into fields, checked for length and stored in file order. The
 * table and its entry count are globals without a lock here, so a load must not overlap with
 * lookups on another thread. Until a load succeeds, edge lookups give 0.
 */
#include "spectrum/ElementTable.h"
#include "app/InputFile.h"
#include "app/Log.h"
#include <QFileInfo>

#include <QDebug>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cmath>

// Each row stands at the position equal to its first number, so the table can be indexed by that
// number; a new row must keep this. Row 0 is a blank placeholder. Md to Mt carry 0.0 as their
// mass, so code that divides by a mass has to expect zero. Deuterium takes 110, after the real
// elements, and not hydrogen's 1.
const ElementEntry elementTable[elementCount] = {
    {0, QStringLiteral(" "), 0.0},
    {1, QStringLiteral("H"), 1.0079},
    {2, QStringLiteral("He"), 4.0026},
    {3, QStringLiteral("Li"), 6.941},
    {4, QStringLiteral("Be"), 9.01218},
    {5, QStringLiteral("B"), 10.81},
    {6, QStringLiteral("C"), 12.011},
    {7, QStringLiteral("N"), 14.0067},
    {8, QStringLiteral("O"), 15.9994},
    {9, QStringLiteral("F"), 18.998403},
    {10, QStringLiteral("Ne"), 20.179},
    {11, QStringLiteral("Na"), 22.98977},
    {12, QStringLiteral("Mg"), 24.305},
    {13, QStringLiteral("Al"), 26.98154},
    {14, QStringLiteral("Si"), 28.0855},
    {15, QStringLiteral("P"), 30.97376},
    {16, QStringLiteral("S"), 32.06},
    {17, QStringLiteral("Cl"), 35.453},
    {18, QStringLiteral("Ar"), 39.948},
    {19, QStringLiteral("K"), 39.0983},
    {20, QStringLiteral("Ca"), 40.08},
    {21, QStringLiteral("Sc"), 44.9559},
    {22, QStringLiteral("Ti"), 47.88},
    {23, QStringLiteral("V"), 50.9415},
    {24, QStringLiteral("Cr"), 51.996},
    {25, QStringLiteral("Mn"), 54.938},
    {26, QStringLiteral("Fe"), 55.847},
    {27, QStringLiteral("Co"), 58.9332},
    {28, QStringLiteral("Ni"), 58.96}, // kept above Co
    {29, QStringLiteral("Cu"), 63.546},
    {30, QStringLiteral("Zn"), 65.38},
    {31, QStringLiteral("Ga"), 69.72},
    {32, QStringLiteral("Ge"), 72.59},
    {33, QStringLiteral("As"), 74.9216},
    {34, QStringLiteral("Se"), 78.96},
    {35, QStringLiteral("Br"), 79.904},
    {36, QStringLiteral("Kr"), 83.8},
    {37, QStringLiteral("Rb"), 85.4678},
    {38, QStringLiteral("Sr"), 87.62},
    {39, QStringLiteral("Y"), 88.9059},
    {40, QStringLiteral("Zr"), 91.22},
    {41, QStringLiteral("Nb"), 92.9064},
    {42, QStringLiteral("Mo"), 95.94},
    {43, QStringLiteral("Tc"), 98.9062},
    {44, QStringLiteral("Ru"), 101.07},
    {45, QStringLiteral("Rh"), 102.9055},
    {46, QStringLiteral("Pd"), 106.42},
    {47, QStringLiteral("Ag"), 107.8682},
    {48, QStringLiteral("Cd"), 112.41},
    {49, QStringLiteral("In"), 114.82},
    {50, QStringLiteral("Sn"), 118.69},
    {51, QStringLiteral("Sb"), 121.75},
    {52, QStringLiteral("Te"), 127.6},
    {53, QStringLiteral("I"), 126.9045},
    {54, QStringLiteral("Xe"), 131.29},
    {55, QStringLiteral("Cs"), 132.9054},
    {56, QStringLiteral("Ba"), 137.33},
    {57, QStringLiteral("La"), 138.9055},
    {58, QStringLiteral("Ce"), 140.12},
    {59, QStringLiteral("Pr"), 140.9077},
    {60, QStringLiteral("Nd"), 144.24},
    {61, QStringLiteral("Pm"), 144.9128},
    {62, QStringLiteral("Sm"), 150.36},
    {63, QStringLiteral("Eu"), 151.96},
    {64, QStringLiteral("Gd"), 157.25},
    {65, QStringLiteral("Tb"), 158.9254},
    {66, QStringLiteral("Dy"), 162.5},
    {67, QStringLiteral("Ho"), 164.9304},
    {68, QStringLiteral("Er"), 167.26},
    {69, QStringLiteral("Tm"), 168.9342},
    {70, QStringLiteral("Yb"), 173.04},
    {71, QStringLiteral("Lu"), 174.967},
    {72, QStringLiteral("Hf"), 178.49},
    {73, QStringLiteral("Ta"), 180.9479},
    {74, QStringLiteral("W"), 183.85},
    {75, QStringLiteral("Re"), 186.207},
    {76, QStringLiteral("Os"), 190.2},
    {77, QStringLiteral("Ir"), 192.22},
    {78, QStringLiteral("Pt"), 195.08},
    {79, QStringLiteral("Au"), 196.9665},
    {80, QStringLiteral("Hg"), 200.59},
    {81, QStringLiteral("Tl"), 204.383},
    {82, QStringLiteral("Pb"), 207.2},
    {83, QStringLiteral("Bi"), 208.9804},
    {84, QStringLiteral("Po"), 208.9824},
    {85, QStringLiteral("At"), 209.9871},
    {86, QStringLiteral("Rn"), 222.0176},
    {87, QStringLiteral("Fr"), 223.0197},
    {88, QStringLiteral("Ra"), 226.0254},
    {89, QStringLiteral("Ac"), 227.0278},
    {90, QStringLiteral("Th"), 232.0381},
    {91, QStringLiteral("Pa"), 231.0359},
    {92, QStringLiteral("U"), 238.051},
    {93, QStringLiteral("Np"), 237.0482},
    {94, QStringLiteral("Pu"), 239.0522},
    {95, QStringLiteral("Am"), 243.0614},
    {96, QStringLiteral("Cm"), 247.07},
    {97, QStringLiteral("Bk"), 247.07},
    {98, QStringLiteral("Cf"), 251.0796},
    {99, QStringLiteral("Es"), 252.083},
    {100, QStringLiteral("Fm"), 257.095},
    {101, QStringLiteral("Md"), 0.0},
    {102, QStringLiteral("No"), 0.0},
    {103, QStringLiteral("Lr"), 0.0},
    {104, QStringLiteral("Rf"), 0.0},
    {105, QStringLiteral("Db"), 0.0},
    {106, QStringLiteral("Sg"), 0.0},
    {107, QStringLiteral("Bh"), 0.0},
    {108, QStringLiteral("Hs"), 0.0},
    {109, QStringLiteral("Mt"), 0.0},
    {110, QStringLiteral("D"), 2.01355321}, // deuterium
};

// The order is that of edgeIndex and of the edge slots in a Victoreen entry: 0 is K, 3 is LIII.
// Reordering the names would label the wrong energies.
const QString edgeNames[4] = {QStringLiteral("K"), QStringLiteral("LI"), QStringLiteral("LII"),
                              QStringLiteral("LIII")};

// The formats are printf style: at least 8 characters, with a blank where a plus sign would stand.
// Two decimals in eV and five in keV resolve the same step, 0.01 eV.
const UnitEntry unitTable[4] = {
    {QStringLiteral("eV"), "% 8.2f"},
    {QStringLiteral("keV"), "% 8.5f"},
    {QStringLiteral("A"), "% 8.5f"},
    {QStringLiteral("deg"), "% 8.5f"},
};

// Only rows below victoreenCount are valid; a shorter table loaded after a longer one leaves old
// rows above the count.
VictoreenEntry victoreenTable[victoreenCapacity] = {};
int victoreenCount = 0;

// The comparison is case-sensitive: "Fe" gives 26, "FE" gives -1. The result -1 can go straight
// into edgeEnergyKeV, which answers 0 for it.
int atomicNumber(const QString &symbol)
{
    for (const ElementEntry &e : elementTable) {
        if (e.symbol == symbol)
            return e.Z;
    }
    return -1;
}

// The result is always 0 to 3, so it is a valid edge slot. A name that is not recognised counts as
// K and is not reported.
int edgeIndex(const QString &edgeName)
{
    const QString name = edgeName.toUpper();
    if (name == QLatin1String("L1") || name == QLatin1String("LI"))
        return 1;
    if (name == QLatin1String("L2") || name == QLatin1String("LII"))
        return 2;
    if (name == QLatin1String("L3") || name == QLatin1String("LIII"))
        return 3;
    return 0;
}

// NaN also becomes 0, because it fails the comparison; writing the test as x < 0 would let it
// through.
double nonNegative(double x)
{
    return x > 0 ? x : 0.0;
}

// Z is used as the row position, not compared with the Z stored in the row. The data lines must
// therefore run in order of Z, with a row for 0 first. A result of 0 means no energy is known.
double edgeEnergyKeV(int Z, int edge)
{
    if (Z <= 0 || Z >= victoreenCount || edge < 0 || edge > 3)
        return 0.0;
    return victoreenTable[Z].edge[edge];
}

namespace {

// Fields of one edge-file line: symbol, Z, then per edge (energy or wavelength, ..., C, D).
constexpr int victoreenFieldCount = 21;

// "=" and any other text that is not a number read as 0.
double fieldValue(const QString &field)
{
    bool ok = false;
    const double v = field.toDouble(&ok);
    return ok ? v : 0.0;
}

// Needs at least 21 fields, which the loader checks first. K and the three L edges take four
// fields each, the second of which is not read; for LII, k = 2 gives base 10, so the energy is
// field 10, C is 12 and D is 13. The fifth group has only three fields, 18 to 20, and so stands
// outside the loop.
void fillEntry(VictoreenEntry &e, const QStringList &f)
{
    e.Z = f[1].toInt();
    e.edge[0] = fieldValue(f[2]); // the K energy is taken as written
    e.C[0] = nonNegative(fieldValue(f[4]));
    e.D[0] = nonNegative(fieldValue(f[5]));
    for (int k = 1; k < 4; k++) {
        const int base = 2 + 4 * k;
        e.edge[k] = nonNegative(fieldValue(f[base]));
        e.C[k] = nonNegative(fieldValue(f[base + 2]));
        e.D[k] = nonNegative(fieldValue(f[base + 3]));
    }
    e.edge[4] = nonNegative(fieldValue(f[18]));
    e.C[4] = nonNegative(fieldValue(f[19]));
    e.D[4] = nonNegative(fieldValue(f[20]));
}

// Strips the resource prefix for messages: ":/Victoreen1.txt" becomes "Victoreen1.txt". An
// ordinary absolute path keeps its leading slash, since the second test looks at the original
// name.
QString shownName(const QString &fileName)
{
    QString name = fileName;
    if (name.startsWith(QLatin1Char(':')))
        name.remove(0, 1);
    if (name.startsWith(QLatin1Char('/')) && fileName.startsWith(QLatin1Char(':')))
        name.remove(0, 1);
    return name;
}

// The table holds the built-in file's entries, read once; cleared whenever another file
// overwrites them.
bool builtInTableLoaded = false;

} // namespace

void loadVictoreenTable()
{
    if (builtInTableLoaded)
        return;
    const QString builtIn = QStringLiteral(":/Victoreen1.txt");
    loadVictoreenTable(builtIn);
    // Set after the load, because the call above clears the flag. If no entry was read it stays
    // false, and the next call tries again.
    builtInTableLoaded = victoreenCount > 0;
}

void loadVictoreenTable(const QString &fileName)
{
    builtInTableLoaded = false;
    // Emptied before the file is opened, so a failed load leaves no entries rather than the
    // previous file's.
    victoreenCount = 0;
    QFile file(fileName);
    // The built-in table is a resource; a table from a file is opened only when it is a
    // regular file.
    QString why;
    const bool opened = fileName.startsWith(QLatin1Char(':')) ? file.open(QIODevice::ReadOnly | QIODevice::Text)
                                                              : openInputFile(file, QIODevice::Text, &why);
    if (!opened) {
        // For a resource, why stays empty and the general message is logged. Otherwise that
        // message appears only when refusedAsNotRegular returns false.
        if (why.isEmpty() || !refusedAsNotRegular(fileName, why))
            logFailure() << QStringLiteral("Cannot open [%1]\n").arg(shownName(fileName)).toUtf8().constData();
        return;
    }
    const QString path = QFileInfo(fileName).absoluteFilePath();
    QTextStream in(&file);
    in.setCodec("UTF-8");
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Counts comment and blank lines too, so the number in a message matches the line in the
        // file.
        lineNo++;
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        // The first field exists even for a blank line, as split then returns one empty string.
        // Comments are passed over before the length check and so are not reported; a blank line
        // is reported as having 1 field.
        if (fields[0].startsWith(QLatin1Char('#')))
            continue;
        if (fields.size() < victoreenFieldCount) {
            logFailure() << QCoreApplication::translate("Failure",
                                                        "Victoreen table %1: line %2 has %3 fields, %4 needed; skipped")
                                .arg(path, QString::number(lineNo), QString::number(fields.size()),
                                     QString::number(victoreenFieldCount));
            continue;
        }
        // Tested only once a usable line is at hand, so a file that exactly fills the table and
        // ends in comments gives no message.
        if (victoreenCount >= victoreenCapacity) {
            logFailure() << QCoreApplication::translate(
                                "Failure",
                                "Victoreen table %1: more than %2 entries, the rest from line %3 on is ignored")
                                .arg(path, QString::number(victoreenCapacity), QString::number(lineNo));
            break;
        }
        fillEntry(victoreenTable[victoreenCount], fields);
        victoreenCount++;
    }
    file.close();
}
