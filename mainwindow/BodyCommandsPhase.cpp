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


struct Body::PhaseCommands
{
    static const QVector<Entry> &table();

    // A step answers its line when it ends; one that does not start answers at once.
    static Answer startStep(Body &b, bool components)
    {
        const bool started = components ? b.startPhaseComponents() : b.startPhaseClusters();
        if (!started)
            return Answer::Now;
        b.awaitPhaseStep();
        return Answer::Later;
    }

    static bool haveComponents(Body &b, const CmdLine &c)
    {
        if (b.parts().phaseRuns.hasComponents())
            return true;
        logFailure(
            QCoreApplication::translate("Body", "%1: no principal components yet: run pca_exec first").arg(c.cmd));
        return false;
    }

    static bool inRange(const CmdLine &c, double v, double lo, double hi)
    {
        if (v >= lo && v <= hi)
            return true;
        logFailure(QCoreApplication::translate("Body", "%1: %2 is out of its range %3 to %4, nothing changed")
                       .arg(c.cmd, c.arg(0), QString::number(lo, 'g', 10), QString::number(hi, 'g', 10)));
        return false;
    }

    static Answer setComponents(Body &b, const CmdLine &c)
    {
        if (!haveComponents(b, c))
            return Answer::Now;
        const int found = b.parts().phaseRuns.components().eigenvalues.size();
        const int s = toInt(c.arg(0));
        if (inRange(c, s, 1, found) && b.parts().phaseRuns.setComponentCount(s))
            b.stackAnalysis->setComponentCount(s);
        return Answer::Now;
    }
};

const QVector<Entry> &Body::PhaseCommands::table()
{
    using P = Body::PhaseCommands;
    static const QVector<Entry> commands = {
        {Cmd::pca_set_energy_range,
         [](Body &b, const CmdLine &c) {
             b.stackAnalysis->setEnergyWindow(toReal(c.arg(0)), toReal(c.arg(1)));
             return Answer::Now;
         }},
        {Cmd::pca_set_values,
         [](Body &b, const CmdLine &c) {
             b.stackAnalysis->setNormalised(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::pca_set_centred,
         [](Body &b, const CmdLine &c) {
             b.stackAnalysis->setCentred(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::pca_exec, [](Body &b, const CmdLine &) { return P::startStep(b, true); }},
        {Cmd::pca_set_components, &P::setComponents},
        {Cmd::cluster_set_count,
         [](Body &b, const CmdLine &c) {
             const int k = toInt(c.arg(0));
             if (P::inRange(c, k, 1, b.stackAnalysis->ClusterCount->maximum()))
                 b.stackAnalysis->setClusterCount(k);
             return Answer::Now;
         }},
        {Cmd::cluster_set_seed,
         [](Body &b, const CmdLine &c) {
             const qlonglong n = c.arg(0).toLongLong(); // 0 when no number, as toInt
             if (P::inRange(c, double(n), 0, b.stackAnalysis->Seed->maximum()))
                 b.stackAnalysis->setSeed(quint64(n));
             return Answer::Now;
         }},
        {Cmd::cluster_set_weight_exponent,
         [](Body &b, const CmdLine &c) {
             const double g = toReal(c.arg(0));
             if (P::inRange(c, g, 0, 1))
                 b.stackAnalysis->setWeightExponent(g);
             return Answer::Now;
         }},
        {Cmd::cluster_set_drop_first,
         [](Body &b, const CmdLine &c) {
             b.stackAnalysis->setDropFirst(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::cluster_exec,
         [](Body &b, const CmdLine &c) {
             if (!P::haveComponents(b, c))
                 return Answer::Now;
             return P::startStep(b, false);
         }},
        {Cmd::cluster_save_spectra,
         [](Body &b, const CmdLine &c) {
             b.parts().phaseRuns.saveClusterSpectra(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::cluster_use_as_references,
         [](Body &b, const CmdLine &c) {
             b.useClustersAsReferences(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::pca_save_table,
         [](Body &b, const CmdLine &c) {
             b.parts().phaseRuns.saveTable(c.arg(0));
             return Answer::Now;
         }},
    };
    return commands;
}

namespace BatchCommands {
const QVector<Entry> &phaseCommands()
{
    return Body::PhaseCommands::table();
}
} // namespace BatchCommands
