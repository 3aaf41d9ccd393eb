// Batch commands of image, map and spectra export and of the save panel.
#include "mainwindow/Body.h"

#include "mainwindow/BodyCommands.h"
#include "mainwindow/SaveDataCfg.h"

#include <QDebug>

using namespace BatchCommands;

struct Body::ExportCommands
{
    static Answer check(QAbstractButton *button)
    {
        button->setChecked(true);
        return Answer::Now;
    }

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
             b.saveDataAsTiff(c.arg(0), b.firstShownReference());
             return Answer::Now;
         }},
        {Cmd::save_data_float,
         [](Body &b, const CmdLine &c) {
             b.saveDataAsFloatTiff(c.arg(0), b.firstShownReference());
             return Answer::Now;
         }},
        {Cmd::save_results_h5,
         [](Body &b, const CmdLine &c) {
             b.saveResultsH5(c.arg(0));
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
             return check(b.saveDataCfg->SaveAsTiff);
         }},
        {Cmd::saveDataCfg_save_as_text,
         [](Body &b, const CmdLine &) {
             qDebug() << "setting save as text";
             return check(b.saveDataCfg->SaveAsTextData);
         }},
        {Cmd::saveDataCfg_tiff_fix_scale,
         [](Body &b, const CmdLine &c) {
             b.saveDataCfg->TiffFixedScale->setChecked(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_tiff_scale_min,
         [](Body &b, const CmdLine &c) {
             b.saveDataCfg->TiffScaleMin->setText(g6(toReal(c.arg(0))));
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_tiff_scale_max,
         [](Body &b, const CmdLine &c) {
             b.saveDataCfg->TiffScaleMax->setText(g6(toReal(c.arg(0))));
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_tiff_as_analyzed,
         [](Body &b, const CmdLine &c) {
             b.saveDataCfg->TiffAsAnalyzed->setChecked(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::saveDataCfg_text_as_csv, [](Body &b, const CmdLine &) { return check(b.saveDataCfg->DataCommaSeparated); }},
        {Cmd::saveDataCfg_text_as_ssv, [](Body &b, const CmdLine &) { return check(b.saveDataCfg->DataSpaceSeparated); }},
        {Cmd::saveDataCfg_text_as_xyz, [](Body &b, const CmdLine &) { return check(b.saveDataCfg->DataXYVal); }},
        {Cmd::saveDataCfg_text_as_vals, [](Body &b, const CmdLine &) { return check(b.saveDataCfg->DataValValVal); }},
    };
    return commands;
}

namespace BatchCommands {
const QVector<Entry> &exportCommands()
{
    return Body::ExportCommands::table();
}
} // namespace BatchCommands
