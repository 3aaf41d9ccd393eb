// Batch commands of the phase analysis: its settings on the panel "Stack Analysis", the
// component and cluster steps, the eigenvalue table and the cluster spectra as files and as
// the analysis panel's references. A word used before its data exists, or with a value out of
// its range, writes a failure line and changes nothing.
#include "mainwindow/Body.h"

#include "app/Log.h"
#include "mainwindow/BodyCommands.h"

#include <QCoreApplication>

#include <cmath>

using namespace BatchCommands;

namespace {

// A step answers its line when it ends; one that does not start answers at once.
Answer startStep(const WindowParts &w, bool components)
{
    const bool started = components ? w.phaseWiring.startComponents() : w.phaseWiring.startClusters();
    if (!started)
        return Answer::Now;
    w.phaseWiring.awaitStep();
    return Answer::Later;
}

bool haveComponents(const WindowParts &w, const CmdLine &c)
{
    if (w.phaseRuns.hasComponents())
        return true;
    logFailure(QCoreApplication::translate("Body", "%1: no principal components yet: run pca_exec first").arg(c.cmd));
    return false;
}

bool inRange(const CmdLine &c, double v, double lo, double hi)
{
    if (v >= lo && v <= hi)
        return true;
    logFailure(QCoreApplication::translate("Body", "%1: %2 is out of its range %3 to %4, nothing changed")
                   .arg(c.cmd, c.arg(0), QString::number(lo, 'g', 10), QString::number(hi, 'g', 10)));
    return false;
}

Answer setComponents(Body &, const WindowParts &w, const CmdLine &c)
{
    if (!haveComponents(w, c))
        return Answer::Now;
    const int found = w.phaseRuns.components().eigenvalues.size();
    const int s = toInt(c.arg(0));
    if (inRange(c, s, 1, found) && w.phaseRuns.setComponentCount(s))
        w.stackAnalysis->setComponentCount(s);
    return Answer::Now;
}

const QVector<Entry> &table()
{
    static const QVector<Entry> commands = {
        {Cmd::pca_set_energy_range,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.stackAnalysis->setEnergyWindow(toReal(c.arg(0)), toReal(c.arg(1)));
             return Answer::Now;
         }},
        {Cmd::pca_set_values,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.stackAnalysis->setNormalised(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::pca_set_centred,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.stackAnalysis->setCentred(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::pca_exec, [](Body &, const WindowParts &w, const CmdLine &) { return startStep(w, true); }},
        {Cmd::pca_set_components, &setComponents},
        {Cmd::cluster_set_count,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             const int k = toInt(c.arg(0));
             if (inRange(c, k, 1, w.stackAnalysis->ClusterCount->maximum()))
                 w.stackAnalysis->setClusterCount(k);
             return Answer::Now;
         }},
        {Cmd::cluster_set_seed,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             const qlonglong n = c.arg(0).toLongLong(); // 0 when no number, as toInt
             if (inRange(c, double(n), 0, w.stackAnalysis->Seed->maximum()))
                 w.stackAnalysis->setSeed(quint64(n));
             return Answer::Now;
         }},
        {Cmd::cluster_set_weight_exponent,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             const double g = toReal(c.arg(0));
             if (inRange(c, g, 0, 1))
                 w.stackAnalysis->setWeightExponent(g);
             return Answer::Now;
         }},
        {Cmd::cluster_set_drop_first,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.stackAnalysis->setDropFirst(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::cluster_exec,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             if (!haveComponents(w, c))
                 return Answer::Now;
             return startStep(w, false);
         }},
        {Cmd::cluster_save_spectra,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.phaseRuns.saveClusterSpectra(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::cluster_use_as_references,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.phaseWiring.useClustersAsReferences(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::pca_save_table,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.phaseRuns.saveTable(c.arg(0));
             return Answer::Now;
         }},
    };
    return commands;
}

} // namespace

namespace BatchCommands {
const QVector<Entry> &phaseCommands()
{
    return table();
}
} // namespace BatchCommands
