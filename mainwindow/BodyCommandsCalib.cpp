// Batch commands of the calibration panel and the energy-shift map.
#include "mainwindow/Body.h"

#include "mainwindow/BodyCommands.h"
#include "panels/CalibCtrl.h"

using namespace BatchCommands;

namespace {

// calib_exec is answered as soon as the pass is queued: the pass reaches the GUI thread before
// the next line does, so that line sees the finished map.
const QVector<Entry> &table()
{
    static const QVector<Entry> commands = {
        {Cmd::calib_show_window,
         [](Body &, const WindowParts &w, const CmdLine &) {
             w.calibCtrl->show();
             return Answer::Now;
         }},
        {Cmd::calib_load_std,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.calibCtrl->loadStd(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::calib_set_edge_eV,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.calibCtrl->setEdgeEV(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::calib_exec,
         [](Body &b, const WindowParts &, const CmdLine &) {
             b.execCalibration();
             return Answer::Now;
         }},
        {Cmd::calib_load_map,
         [](Body &b, const WindowParts &, const CmdLine &c) {
             // As the panel loads it: a pass under way reads the map that is replaced.
             b.loadEMap(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::calib_clear_map,
         [](Body &b, const WindowParts &, const CmdLine &) {
             b.clearShiftMap();
             return Answer::Now;
         }},
        {Cmd::calib_save_map,
         [](Body &b, const WindowParts &, const CmdLine &c) {
             b.saveEMap(c.arg(0));
             return Answer::Now;
         }},
    };
    return commands;
}

} // namespace

namespace BatchCommands {
const QVector<Entry> &calibCommands()
{
    return table();
}
} // namespace BatchCommands
