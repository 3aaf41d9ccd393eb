#ifndef SORBENTINE_ELEMENTTABLE_H
#define SORBENTINE_ELEMENTTABLE_H

// Fixed physical data: the elements Z 0 to 110, edge names, energy/angle units and the
// absorption-edge table loaded from the built-in ":Victoreen1.txt".

#include <QString>

struct ElementEntry {
    int Z;
    QString symbol;
    double weight;
};

constexpr int elementCount = 111;
extern const ElementEntry elementTable[elementCount];

extern const QString edgeNames[4];

struct UnitEntry {
    QString name;
    const char *format; // printf-style
};

extern const UnitEntry unitTable[4];

struct VictoreenEntry {
    int Z;
    double edge[5]; // K, LI, LII, LIII edge energies in keV; [4] the M1 wavelength in Å
    double C[5];
    double D[5];
};

constexpr int victoreenCapacity = 100;
extern VictoreenEntry victoreenTable[victoreenCapacity];
extern int victoreenCount;

// Z of the element whose symbol matches exactly (case-sensitive), -1 when none does.
int atomicNumber(const QString &symbol);

// 0 for K, 1 for L1/LI, 2 for L2/LII, 3 for L3/LIII in any case; 0 for anything else.
int edgeIndex(const QString &edgeName);

// x when x > 0, else 0 (NaN included).
double nonNegative(double x);

// Fills victoreenTable from the built-in ":/Victoreen1.txt". Only the first call that reads it
// fills the table; later calls leave it as it is: every main window calls it while it is built,
// and once read the table is fixed data for the rest of the process.
void loadVictoreenTable();

// Refills victoreenTable from the named edge file, whatever was loaded before; a later call
// without a name then reads the built-in table again.
void loadVictoreenTable(const QString &fileName);

// victoreenTable[Z].edge[edge] (keV) when 0 < Z < victoreenCount and 0 <= edge <= 3, else 0:
// the one checked way to read the table, so that no caller indexes past the loaded entries.
double edgeEnergyKeV(int Z, int edge);

#endif
