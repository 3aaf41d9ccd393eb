// Batch commands of image, map and spectra export and of the save panel.
#include "mainwindow/Body.h"

#include "mainwindow/BodyCommands.h"
#include "panels/SaveDataCfg.h"

#include <QDebug>

using namespace BatchCommands;

struct Body::ExportCommands
{
    static const QVector<Entry> &table();
};

const QVector<Entry> &Body::ExportCommands::table()
{
    static const QVector<Entry> commands = {
        {Cmd::save_image,
         [](Body &b, const CmdLine &c) {
             b.saveImage(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::save_image_w_num,
         [](Body &b, const CmdLine &c) {
             b.saveImageWNum(c.arg(0), c.arg(1));
             return Answer::Now;
         }},
        {Cmd::save_all_images,
         [](Body &b, const CmdLine &c) {
             b.saveAllImages(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::save_data,
         [](Body &b, const CmdLine &c) {
             b.saveData(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::save_data_as_tiff,
         [](Body &b, const CmdLine &c) {
             b.saveDataAsTiff(c.arg(0), b.flows.mapExport->firstShownReference());
             return Answer::Now;
         }},
        {Cmd::save_data_float,
         [](Body &b, const CmdLine &c) {
             b.flows.mapExport->saveFloatTiff(c.arg(0), b.flows.mapExport->firstShownReference());
             return Answer::Now;
         }},
        {Cmd::save_results_h5,
         [](Body &b, const CmdLine &c) {
             b.flows.mapExport->saveResults(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_show_window,
         [](Body &b, const CmdLine &) {
             b.saveDataCfg->show();
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_save_as_tiff,
         [](Body &b, const CmdLine &) {
             qDebug() << "setting save as tiff";
             b.saveDataCfg->setSaveAsTiff();
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_save_as_text,
         [](Body &b, const CmdLine &) {
             qDebug() << "setting save as text";
             b.saveDataCfg->setSaveAsText();
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_tiff_fix_scale,
         [](Body &b, const CmdLine &c) {
             b.saveDataCfg->setSaveTiffScaleFixed(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_tiff_scale_min,
         [](Body &b, const CmdLine &c) {
             b.saveDataCfg->setSaveTiffScaleMin(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_tiff_scale_max,
         [](Body &b, const CmdLine &c) {
             b.saveDataCfg->setSaveTiffScaleMax(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_tiff_as_analyzed,
         [](Body &b, const CmdLine &c) {
             b.saveDataCfg->setSaveTiffAsAnalyzed(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_text_as_csv,
         [](Body &b, const CmdLine &) {
             b.saveDataCfg->setSaveTextAsCSV();
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_text_as_ssv,
         [](Body &b, const CmdLine &) {
             b.saveDataCfg->setSaveTextAsSSV();
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_text_as_xyz,
         [](Body &b, const CmdLine &) {
             b.saveDataCfg->setSaveTextAsXYVal();
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_text_as_vals,
         [](Body &b, const CmdLine &) {
             b.saveDataCfg->setSaveTextAsValValVal();
             return Answer::Now;
         }},
    };
    return commands;
}

namespace BatchCommands {
const QVector<Entry> &exportCommands()
{
    return Body::ExportCommands::table();
}
} // namespace BatchCommands
