// Batch commands of image, map and spectra export and of the save panel.
#include "mainwindow/Body.h"

#include "mainwindow/BodyCommands.h"
#include "mainwindow/SaveDataCfg.h"

#include <QDebug>

namespace BatchCommands {

namespace {
Answer check(QAbstractButton *button)
{
    button->setChecked(true);
    return Answer::Now;
}
} // namespace

const QVector<Entry> &exportCommands()
{
    static const QVector<Entry> commands = {
        {45,
         [](Body &b, const CmdLine &c) {
             b.saveImage(c.arg(0));
             return Answer::Now;
         }},
        {46,
         [](Body &b, const CmdLine &c) {
             b.saveImageWNum(c.arg(0), c.arg(1));
             return Answer::Now;
         }},
        {47,
         [](Body &b, const CmdLine &c) {
             b.saveAllImages(c.arg(0));
             return Answer::Now;
         }},
        {48,
         [](Body &b, const CmdLine &c) {
             b.saveData(c.arg(0));
             return Answer::Now;
         }},
        {49,
         [](Body &b, const CmdLine &c) {
             b.saveDataAsTiff(c.arg(0), b.firstShownReference());
             return Answer::Now;
         }},
        {SaveDataFloatCode,
         [](Body &b, const CmdLine &c) {
             b.saveDataAsFloatTiff(c.arg(0), b.firstShownReference());
             return Answer::Now;
         }},
        {SaveResultsH5Code,
         [](Body &b, const CmdLine &c) {
             b.saveResultsH5(c.arg(0));
             return Answer::Now;
         }},
        {102,
         [](Body &b, const CmdLine &) {
             b.saveDataCfg->show();
             return Answer::Now;
         }},
        {103,
         [](Body &b, const CmdLine &) {
             qDebug() << "setting save as tiff";
             return check(b.saveDataCfg->SaveAsTiff);
         }},
        {104,
         [](Body &b, const CmdLine &) {
             qDebug() << "setting save as text";
             return check(b.saveDataCfg->SaveAsTextData);
         }},
        {105,
         [](Body &b, const CmdLine &c) {
             b.saveDataCfg->TiffFixedScale->setChecked(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {106,
         [](Body &b, const CmdLine &c) {
             b.saveDataCfg->TiffScaleMin->setText(g6(toReal(c.arg(0))));
             return Answer::Now;
         }},
        {107,
         [](Body &b, const CmdLine &c) {
             b.saveDataCfg->TiffScaleMax->setText(g6(toReal(c.arg(0))));
             return Answer::Now;
         }},
        {108,
         [](Body &b, const CmdLine &c) {
             b.saveDataCfg->TiffAsAnalyzed->setChecked(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {109, [](Body &b, const CmdLine &) { return check(b.saveDataCfg->DataCommaSeparated); }},
        {110, [](Body &b, const CmdLine &) { return check(b.saveDataCfg->DataSpaceSeparated); }},
        {111, [](Body &b, const CmdLine &) { return check(b.saveDataCfg->DataXYVal); }},
        {112, [](Body &b, const CmdLine &) { return check(b.saveDataCfg->DataValValVal); }},
    };
    return commands;
}

} // namespace BatchCommands
