// The HDF5 results of the last runs: every map that holds data, one entry per kind of run,
// with the energies, the references as used, the settings and the input files.
#include "mainwindow/Body.h"

#include "mainwindow/ResultsH5.h"


namespace {
QStringList fileNames(const QVector<TiffData *> &stack)
{
    QStringList names;
    for (const TiffData *image : stack)
        names << image->fileName;
    return names;
}

// An entry is written when one of its maps holds data.
void keep(QVector<ResultsEntry> &entries, const ResultsEntry &e)
{
    if (!e.maps.isEmpty())
        entries.append(e);
}
} // namespace

bool Body::saveResultsH5(const QString &fname)
{
    ResultsContent c;
    c.program = QStringLiteral("Sorbentine");
    c.version = QStringLiteral(SORBENTINE_VERSION);
    for (const TiffData *image : qAsConst(i1Stack))
        c.energies.append(image->energy);
    c.i1Files = fileNames(i1Stack);
    c.i0Files = fileNames(i0Stack);
    if (dark)
        c.darkFile = dark->fileName;

    ResultsEntry lcf;
    lcf.name = QStringLiteral("lcf");
    if (runs->addLCFEntry(lcf))
        c.entries.append(lcf);

    ResultsEntry elems;
    elems.name = QStringLiteral("elements");
    if (runs->addElemsEntry(elems))
        c.entries.append(elems);

    ResultsEntry ra;
    ra.name = QStringLiteral("residual_absorption");
    ra.addRegion(raCond);
    ra.addMap(QStringLiteral("edge_jump"), analyzer->dmutMap);
    ra.addMap(QStringLiteral("rest"), analyzer->restMap);
    ra.addMap(QStringLiteral("ratio"), analyzer->ratioMap);
    if (!ra.maps.isEmpty()) {
        ra.attributes.append({QStringLiteral("energy_eV"), raEnergy});
        ra.attributes.append({QStringLiteral("factor"), raFactor});
    }
    keep(c.entries, ra);

    ResultsEntry shift;
    shift.name = QStringLiteral("energy_shift");
    shift.addRegion(calib->region());
    shift.addMap(QStringLiteral("energy_shift"), energyShiftMap);
    keep(c.entries, shift);

    return writeResultsH5(fname, c);
}
