// Batch commands of the phase analysis: its settings on the panel "Stack Analysis", the
// component and cluster steps, the non-negative components, the eigenvalue table and the
// cluster and non-negative spectra as files and as the analysis panel's references. A word used before its data exists,
// or with a value out of its range, writes a failure line and changes nothing.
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
    // The flag picks the step: true starts the components, false the clusters. The non-negative
    // step has its own copy of this sequence at nnma_exec.
    const bool started = components ? w.phaseWiring.startComponents() : w.phaseWiring.startClusters();
    if (!started)
        return Answer::Now;
    // The wait is set up after the start has succeeded, because Later leaves the batch line open
    // until the step ends; a wait without a running step would have nothing to end it.
    w.phaseWiring.awaitStep();
    return Answer::Later;
}

// Guard for the words that build on the principal components: pca_set_components, cluster_exec and
// nnma_exec. It writes the failure line itself, so a caller just returns Answer::Now on false.
bool haveComponents(const WindowParts &w, const CmdLine &c)
{
    if (w.phaseRuns.hasComponents())
        return true;
    logFailure(QCoreApplication::translate("Body", "%1: no principal components yet: run pca_exec first").arg(c.cmd));
    return false;
}

// Both limits belong to the range. The failure line quotes argument 0 as typed, not v, so this
// check suits values that came from the first argument.
bool inRange(const CmdLine &c, double v, double lo, double hi)
{
    if (v >= lo && v <= hi)
        return true;
    // Ten significant digits keep large limits readable: 4294967295 is written in full, where the
    // default six digits would give 4.29497e+09.
    logFailure(QCoreApplication::translate("Body", "%1: %2 is out of its range %3 to %4, nothing changed")
                   .arg(c.cmd, c.arg(0), QString::number(lo, 'g', 10), QString::number(hi, 'g', 10)));
    return false;
}

// Argument i as a number; false, after a failure line naming the word and the value, when it
// is none (a text that is not a number is not taken as 0).
bool numberArg(const CmdLine &c, int i, double &v)
{
    // v is overwritten even when the text is refused, so a caller must test the result before
    // using it.
    bool ok = false;
    v = c.arg(i).toDouble(&ok);
    if (ok && std::isfinite(v))
        return true;
    logFailure(QCoreApplication::translate("Body", "%1: \"%2\" is not a number, nothing changed").arg(c.cmd, c.arg(i)));
    return false;
}

// Argument 0 as a whole number in [lo, hi]; false (reported) otherwise.
bool wholeArg(const CmdLine &c, double lo, double hi, qint64 &n)
{
    // The checks run from number to range to whole, and the first that fails writes the one
    // failure line. With limits 1 and 10, "abc" fails the first, "12" the second and "2.5" the
    // third, while "3.0" passes as 3. n is written only on success.
    double v = 0;
    if (!numberArg(c, 0, v) || !inRange(c, v, lo, hi))
        return false;
    if (v != std::floor(v)) {
        logFailure(
            QCoreApplication::translate("Body", "%1: %2 is not a whole number, nothing changed").arg(c.cmd, c.arg(0)));
        return false;
    }
    // The range check has bounded v, so the conversion cannot overflow as long as the caller's
    // limits fit a qint64.
    n = qint64(v);
    return true;
}

// Argument 0 as a number in [lo, hi], then set; false (reported) otherwise.
template<class Set> Answer setNumber(const CmdLine &c, double lo, double hi, Set set)
{
    // The setter runs after both checks have passed, so a refused value leaves the panel as it
    // was. The answer is Now either way, since setting a value starts nothing to wait for.
    double v = 0;
    if (numberArg(c, 0, v) && inRange(c, v, lo, hi))
        set(v);
    return Answer::Now;
}

// Whole-number counterpart of setNumber. The value is narrowed to int, so hi must not exceed what
// an int holds.
template<class Set> Answer setWhole(const CmdLine &c, double lo, double hi, Set set)
{
    qint64 n = 0;
    if (wholeArg(c, lo, hi, n))
        set(int(n));
    return Answer::Now;
}

// The count has two upper limits: the eigenvalues found and the score maps kept. With 40
// eigenvalues and 10 maps kept, 41 is out of range, 15 gets the message about keeping more, and 8
// is handed on.
Answer setComponents(Body &, const WindowParts &w, const CmdLine &c)
{
    if (!haveComponents(w, c))
        return Answer::Now;
    // Read after the guard, since these sizes describe a finished component step.
    const int found = w.phaseRuns.components().eigenvalues.size();
    const int kept = w.phaseRuns.components().scoreCount;
    const int s = toInt(c.arg(0));
    if (!inRange(c, s, 1, found))
        return Answer::Now;
    // A separate message from the range check, because this limit can be raised by the user and
    // the number of eigenvalues found is no help in doing so.
    if (s > kept) {
        logFailure(QCoreApplication::translate("Body",
                                               "%1: %2 is more than the %3 score maps kept (K); keep more "
                                               "with pca_set_score_count and run pca_exec again, nothing changed")
                       .arg(c.cmd, c.arg(0))
                       .arg(kept));
        return Answer::Now;
    }
    // The run decides first and the panel follows only if it accepted the count, so the two do not
    // show different numbers.
    if (w.phaseRuns.setComponentCount(s))
        w.stackAnalysis->setComponentCount(s);
    return Answer::Now;
}

// The list is built on the first call and the same object is returned afterwards. The entries
// capture nothing: the panel, the runs and the wiring are reached through w when a word is
// executed, so limits taken from the panel are those in force at that moment.
const QVector<Entry> &table()
{
    static const QVector<Entry> commands = {
        {Cmd::pca_set_energy_range,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // Both ends must be numbers before the window is set, so a bad second value does not
             // leave a half-changed window.
             double e1 = 0, e2 = 0;
             if (numberArg(c, 0, e1) && numberArg(c, 1, e2))
                 w.stackAnalysis->setEnergyWindow(e1, e2);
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
             // The upper limit comes from the panel's own field, so the batch accepts no count
             // that the field could not show.
             const int k = toInt(c.arg(0));
             if (inRange(c, k, 1, w.stackAnalysis->ClusterCount->maximum()))
                 w.stackAnalysis->setClusterCount(k);
             return Answer::Now;
         }},
        {Cmd::cluster_set_seed,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // The seed goes through wholeArg as a qint64 rather than an int. The lower limit 0
             // matters for the cast below, where a negative number would wrap to a huge unsigned
             // one.
             qint64 n = 0;
             if (wholeArg(c, 0, w.stackAnalysis->Seed->maximum(), n))
                 w.stackAnalysis->setSeed(quint64(n));
             return Answer::Now;
         }},
        {Cmd::cluster_set_weight_exponent,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             double g = 0;
             if (numberArg(c, 0, g) && inRange(c, g, 0, 1))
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
             // Tested before the start so that the line fails with its reason; startStep itself
             // returns without a message when nothing starts.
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
        {Cmd::pca_set_jump_threshold,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             double t = 0;
             if (numberArg(c, 0, t) && inRange(c, t, 0, PhaseSettings::maxJumpThreshold))
                 w.stackAnalysis->setJumpThreshold(t);
             return Answer::Now;
         }},
        {Cmd::pca_set_score_count,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // This sets how many score maps the next pca_exec keeps; maps already computed stay
             // as they are. It is the K that pca_set_components is checked against after that run.
             qint64 k = 0;
             if (wholeArg(c, 1, PhaseSettings::maxScores, k))
                 w.stackAnalysis->setScoreCount(int(k));
             return Answer::Now;
         }},
        {Cmd::nnma_set_count,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // The setter captures by reference, which holds because setWhole calls it before
             // returning and does not store it.
             return setWhole(c, 0, w.stackAnalysis->NnmaCount->maximum(),
                             [&](int k) { w.stackAnalysis->setNnmaCount(k); });
         }},
        {Cmd::nnma_set_start,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // Three start choices, 0, 1 and 2; both 3 and 1.5 are refused with a failure line.
             return setWhole(c, 0, 2, [&](int s) { w.stackAnalysis->setNnmaStart(s); });
         }},
        {Cmd::nnma_set_lambda_sparse,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             return setNumber(c, 0, w.stackAnalysis->NnmaLambdaSparse->maximum(),
                              [&](double l) { w.stackAnalysis->setNnmaLambdaSparse(l); });
         }},
        {Cmd::nnma_set_lambda_sim,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             return setNumber(c, 0, w.stackAnalysis->NnmaLambdaSim->maximum(),
                              [&](double l) { w.stackAnalysis->setNnmaLambdaSim(l); });
         }},
        {Cmd::nnma_set_tolerance,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             return setNumber(c, 0, 1, [&](double t) { w.stackAnalysis->setNnmaTolerance(t); });
         }},
        {Cmd::nnma_set_max_iterations,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // The lower limit is 1 here, unlike the count and the stride, which accept 0.
             return setWhole(c, 1, w.stackAnalysis->NnmaMaxIterations->maximum(),
                             [&](int n) { w.stackAnalysis->setNnmaMaxIterations(n); });
         }},
        {Cmd::nnma_set_stride,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             return setWhole(c, 0, w.stackAnalysis->NnmaStride->maximum(),
                             [&](int n) { w.stackAnalysis->setNnmaStride(n); });
         }},
        {Cmd::nnma_exec,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // The order of the two tests matters: without components startNnma is not called at
             // all. If either test fails there is no step to wait for, so the line is answered at
             // once.
             if (!haveComponents(w, c) || !w.phaseWiring.startNnma())
                 return Answer::Now;
             w.phaseWiring.awaitStep();
             return Answer::Later;
         }},
        {Cmd::nnma_save_spectra,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.phaseRuns.saveNnmaSpectra(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::nnma_use_as_references,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.phaseWiring.useNnmaAsReferences(c.arg(0));
             return Answer::Now;
         }},
    };
    return commands;
}

} // namespace

namespace BatchCommands {
// The one way into the table from outside, as the rest of the code here has internal linkage.
const QVector<Entry> &phaseCommands()
{
    return table();
}
} // namespace BatchCommands
