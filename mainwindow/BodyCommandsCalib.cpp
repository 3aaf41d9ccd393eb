// Batch commands of the calibration panel and the energy-shift map.
#include "mainwindow/Body.h"

#include "mainwindow/BodyCommands.h"
#include "panels/CalibCtrl.h"

using namespace BatchCommands;

struct Body::CalibCommands
{
    static const QVector<Entry> &table();
};

// calib_exec is answered as soon as the pass is queued: the pass reaches the GUI thread before
// the next line does, so that line sees the finished map.
const QVector<Entry> &Body::CalibCommands::table()
{
    static const QVector<Entry> commands = {
        {Cmd::calib_show_window,
         [](Body &b, const CmdLine &) {
             b.calibCtrl->show();
             return Answer::Now;
         }},
        {Cmd::calib_load_std,
         [](Body &b, const CmdLine &c) {
             b.calibCtrl->loadStd(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::calib_set_edge_eV,
         [](Body &b, const CmdLine &c) {
             b.calibCtrl->setEdgeEV(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::calib_exec,
         [](Body &b, const CmdLine &) {
             b.execCalibration();
             return Answer::Now;
         }},
        {Cmd::calib_load_map,
         [](Body &b, const CmdLine &c) {
             // As the panel loads it: a pass under way reads the map that is replaced.
             b.loadEMap(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::calib_clear_map,
         [](Body &b, const CmdLine &) {
             b.clearShiftMap();
             return Answer::Now;
         }},
        {Cmd::calib_save_map,
         [](Body &b, const CmdLine &c) {
             b.saveEMap(c.arg(0));
             return Answer::Now;
         }},
    };
    return commands;
}

namespace BatchCommands {
const QVector<Entry> &calibCommands()
{
    return Body::CalibCommands::table();
}
} // namespace BatchCommands
