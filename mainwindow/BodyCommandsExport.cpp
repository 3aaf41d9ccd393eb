// Batch commands of image, map and spectra export and of the save panel.
#include "mainwindow/Body.h"

#include "mainwindow/BodyCommands.h"
#include "panels/SaveDataCfg.h"

#include <QDebug>

using namespace BatchCommands;

namespace {

// Each of these lines is answered as soon as its call returns, and no result is looked at, so the
// answer does not tell the script whether a file was written.
const QVector<Entry> &table()
{
    // Made on first use and then unchanged. A new export command needs only a row here, as
    // buildTable already reads this group.
    static const QVector<Entry> commands = {
        {Cmd::save_image,
         [](Body &b, const WindowParts &, const CmdLine &c) {
             b.saveImage(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::save_image_w_num,
         [](Body &b, const WindowParts &, const CmdLine &c) {
             // Both arguments stay text. The second is not converted to a number, so leading zeros
             // such as in "007" reach the window intact.
             b.saveImageWNum(c.arg(0), c.arg(1));
             return Answer::Now;
         }},
        {Cmd::save_all_images,
         [](Body &b, const WindowParts &, const CmdLine &c) {
             b.saveAllImages(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::save_data,
         [](Body &b, const WindowParts &, const CmdLine &c) {
             b.saveData(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::save_data_as_tiff,
         [](Body &b, const WindowParts &w, const CmdLine &c) {
             // The reference is looked up when the line runs, so it follows what is shown at that
             // moment and not what was shown when the script began.
             b.saveDataAsTiff(c.arg(0), w.workflows.mapExport->firstShownReference());
             return Answer::Now;
         }},
        {Cmd::save_data_float,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // The same reference as for save_data_as_tiff, but the call goes straight to the map
             // export and not through the window.
             w.workflows.mapExport->saveFloatTiff(c.arg(0), w.workflows.mapExport->firstShownReference());
             return Answer::Now;
         }},
        {Cmd::save_results_h5,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.workflows.mapExport->saveResults(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_show_window,
         [](Body &, const WindowParts &w, const CmdLine &) {
             w.saveDataCfg->show();
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_save_as_tiff,
         [](Body &, const WindowParts &w, const CmdLine &) {
             qDebug() << "setting save as tiff";
             // The format commands take no argument: each word stands for one choice, and anything
             // written after it is ignored.
             w.saveDataCfg->setSaveAsTiff();
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_save_as_text,
         [](Body &, const WindowParts &w, const CmdLine &) {
             qDebug() << "setting save as text";
             w.saveDataCfg->setSaveAsText();
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_tiff_fix_scale,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // The flag and the two limits are three separate settings. Setting a limit does not
             // switch the fixed scale on here; the script does that with this line.
             w.saveDataCfg->setSaveTiffScaleFixed(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_tiff_scale_min,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // A word that is no number becomes 0 and is passed on as the limit.
             w.saveDataCfg->setSaveTiffScaleMin(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_tiff_scale_max,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // Not compared with the minimum, which may still be the one from an earlier line.
             w.saveDataCfg->setSaveTiffScaleMax(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_tiff_as_analyzed,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.saveDataCfg->setSaveTiffAsAnalyzed(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_text_as_csv,
         [](Body &, const WindowParts &w, const CmdLine &) {
             // This and the three commands below choose the layout of the text. They do not choose
             // text over TIFF; saveDataCfg_save_as_text does that.
             w.saveDataCfg->setSaveTextAsCSV();
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_text_as_ssv,
         [](Body &, const WindowParts &w, const CmdLine &) {
             w.saveDataCfg->setSaveTextAsSSV();
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_text_as_xyz,
         [](Body &, const WindowParts &w, const CmdLine &) {
             w.saveDataCfg->setSaveTextAsXYVal();
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_text_as_vals,
         [](Body &, const WindowParts &w, const CmdLine &) {
             w.saveDataCfg->setSaveTextAsValValVal();
             return Answer::Now;
         }},
    };
    return commands;
}

} // namespace

namespace BatchCommands {
// The reference stays valid for the whole run of the program, because it points to the static list
// inside table().
const QVector<Entry> &exportCommands()
{
    return table();
}
} // namespace BatchCommands
