// Batch commands of the edge and white-line maps: the windows, the method and the threshold of
// the next run, the run, its table and its maps as files. A value out of its range writes a
// failure line and changes nothing; so does a word that needs the maps before a run made them.
#include "mainwindow/Body.h"

#include "app/Log.h"
#include "mainwindow/BodyCommands.h"

#include <QCoreApplication>

#include <cmath>

using namespace BatchCommands;

namespace {

QString bodyText(const char *text)
{
    return QCoreApplication::translate("Body", text);
}

// The window [lo, hi] of the two arguments, the smaller first; false (reported) unless both are
// numbers.
bool windowOf(const CmdLine &c, double &lo, double &hi)
{
    bool ok0 = false, ok1 = false;
    const double a = c.arg(0).toDouble(&ok0), b = c.arg(1).toDouble(&ok1);
    if (!ok0 || !ok1 || !std::isfinite(a) || !std::isfinite(b)) {
        logFailure(bodyText("%1: the window needs two energies in eV, nothing changed").arg(c.cmd));
        return false;
    }
    lo = std::min(a, b);
    hi = std::max(a, b);
    return true;
}

// The settings changed: the panel shows them.
void changed(Body &b, const EdgeFeatureSettings &s)
{
    b.edges->setSettings(s);
    b.showEdgeSettings();
}

const QVector<Entry> &table()
{
    static const QVector<Entry> commands = {
        {Cmd::edge_set_edge_window,
         [](Body &b, const WindowParts &, const CmdLine &c) {
             EdgeFeatureSettings s = b.edges->settings();
             if (windowOf(c, s.edgeFrom, s.edgeTo))
                 changed(b, s);
             return Answer::Now;
         }},
        {Cmd::edge_set_white_line_window,
         [](Body &b, const WindowParts &, const CmdLine &c) {
             EdgeFeatureSettings s = b.edges->settings();
             if (windowOf(c, s.lineFrom, s.lineTo))
                 changed(b, s);
             return Answer::Now;
         }},
        {Cmd::edge_set_method,
         [](Body &b, const WindowParts &, const CmdLine &c) {
             EdgeFeatureSettings s = b.edges->settings();
             if (whiteLineMethodFromName(c.arg(0), s.method))
                 changed(b, s);
             else
                 logFailure(bodyText("%1: %2 is no method (quadratic, cubic or direct), nothing changed")
                                .arg(c.cmd, c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::edge_set_threshold,
         [](Body &b, const WindowParts &, const CmdLine &c) {
             bool ok = false;
             const double t = c.arg(0).toDouble(&ok);
             EdgeFeatureSettings s = b.edges->settings();
             if (ok && std::isfinite(t) && t >= 0) {
                 s.threshold = t;
                 changed(b, s);
             } else {
                 logFailure(bodyText("%1: the threshold must be a number of 0 or more, nothing changed").arg(c.cmd));
             }
             return Answer::Now;
         }},
        {Cmd::edge_exec,
         [](Body &b, const WindowParts &w, const CmdLine &) {
             if (!b.startEdgeRun())
                 return Answer::Now;
             return w.batch.answerAtPassEnd() ? Answer::Later : Answer::Now;
         }},
        {Cmd::edge_save_table,
         [](Body &b, const WindowParts &, const CmdLine &c) {
             b.edges->saveTable(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::edge_save_map,
         [](Body &b, const WindowParts &w, const CmdLine &c) {
             int m = 0;
             while (m < EdgeRuns::MapCount && EdgeRuns::mapName(m) != c.arg(0).trimmed())
                 ++m;
             if (m == EdgeRuns::MapCount) {
                 logFailure(bodyText("%1: %2 is no edge and white-line map").arg(c.cmd, c.arg(0)));
                 return Answer::Now;
             }
             if (!b.edges->hasResult()) {
                 logFailure(bodyText("%1: no edge and white-line maps yet: run edge_exec first").arg(c.cmd));
                 return Answer::Now;
             }
             w.workflows.mapExport->saveMapFiles(b.edges->map(m), c.arg(1), EdgeRuns::mapName(m));
             return Answer::Now;
         }},
    };
    return commands;
}

} // namespace

namespace BatchCommands {
const QVector<Entry> &edgeCommands()
{
    return table();
}
} // namespace BatchCommands
