// Batch commands of the view and the spectrum at a point: transmission or fluorescence, bin
// size, shown stack and image, position, region, colour scale, spectrum view, the edge
// suggestion, and quitting.
#include "mainwindow/Body.h"

#include "app/Log.h"
#include "mainwindow/BodyCommands.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDebug>

using namespace BatchCommands;

struct Body::DisplayCommands
{
    // The suggested edge energy after the element, the edge or the use flag changed.
    static void updateEdge(Body &b)
    {
        b.newElmSuggested();
    }

    static void selectDisplayMode(Body &b, int id)
    {
        if (QAbstractButton *button = b.dispModeGroup.button(id))
            button->setChecked(true);
    }

    static const QVector<Entry> &table();
};

const QVector<Entry> &Body::DisplayCommands::table()
{
    static const QVector<Entry> commands = {
        {Cmd::set_fluo_type,
         [](Body &b, const CmdLine &c) {
             b.ui.FluoType->setChecked(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::set_band_w,
         [](Body &b, const CmdLine &c) {
             b.ui.HWidth->setText(QString::number(toInt(c.arg(0))));
             return Answer::Now;
         }},
        {Cmd::set_band_h,
         [](Body &b, const CmdLine &c) {
             b.ui.VWidth->setText(QString::number(toInt(c.arg(0))));
             return Answer::Now;
         }},
        {Cmd::select_disp_image,
         [](Body &b, const CmdLine &c) {
             selectDisplayMode(b, toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::seek_image,
         [](Body &b, const CmdLine &c) {
             b.seekImage(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::move_position,
         [](Body &b, const CmdLine &c) {
             b.ui.dispA->setRealMousePos(toInt(c.arg(0)), toInt(c.arg(1)));
             return Answer::Now;
         }},
        {Cmd::save_spectra,
         [](Body &b, const CmdLine &c) {
             b.spectrumView->saveData(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::cbar_set_range,
         [](Body &b, const CmdLine &c) {
             b.ui.CBar->valueMin = toReal(c.arg(0));
             b.ui.CBar->valueMax = toReal(c.arg(1));
             b.ui.CBar->paintCBar();
             qDebug().noquote() << "setting cbar" << b.ui.CBar->valueMin << b.ui.CBar->valueMax;
             return Answer::Now;
         }},
        {Cmd::cbar_set_all,
         [](Body &b, const CmdLine &) {
             b.cBarUpdated();
             qDebug().noquote() << "cbar set all";
             return Answer::Now;
         }},
        {Cmd::select_region,
         [](Body &b, const CmdLine &c) {
             b.ui.dispA->setSelectedArea(toInt(c.arg(0)), toInt(c.arg(1)), toInt(c.arg(2)), toInt(c.arg(3)));
             return Answer::Now;
         }},
        {Cmd::scale_reset,
         [](Body &b, const CmdLine &) {
             b.ui.dispA->resetImageViewWindow();
             return Answer::Now;
         }},
        {Cmd::view_square_pixels,
         [](Body &b, const CmdLine &c) {
             const QString a = c.arg(0).trimmed();
             if (a == QLatin1String("0") || a == QLatin1String("1"))
                 b.ui.SquarePixels->setChecked(a == QLatin1String("1"));
             else
                 logFailure(
                     QCoreApplication::translate("Body", "view_square_pixels: 0 or 1, not \"%1\"").arg(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::zoom_in,
         [](Body &b, const CmdLine &) {
             b.ui.dispA->setViewWAsSelectedArea();
             return Answer::Now;
         }},
        {Cmd::tavrinel_normalize,
         [](Body &b, const CmdLine &c) {
             b.spectrumView->setNormalize(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::tavrinel_enerugy_correction,
         [](Body &b, const CmdLine &c) {
             b.spectrumView->setEnergyCorrection(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::quit,
         [](Body &b, const CmdLine &) {
             b.quitByScript = true;
             emit b.finishing();
             return Answer::Never;
         }},
        {Cmd::Use_I0,
         [](Body &b, const CmdLine &c) {
             b.ui.UseI0->setChecked(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::Suggest_Elm,
         [](Body &b, const CmdLine &c) {
             // By its object name, as every command finds its widget: a form that names the
             // box otherwise has none of that name, and the line only refills the energy. The
             // log says so, or a script would seem to switch the suggestion on.
             if (auto *box = b.findChild<QAbstractButton *>(QStringLiteral("UseSuggestElm")))
                 box->setChecked(isOn(c.arg(0)));
             else
                 logWithTime(QStringLiteral("Suggest_Elm: this program's form has no box UseSuggestElm, so the "
                                            "line switches nothing"));
             updateEdge(b);
             return Answer::Now;
         }},
        {Cmd::Suggesting_Elm,
         [](Body &b, const CmdLine &c) {
             b.ui.SuggestingElm->setText(c.arg(0));
             updateEdge(b);
             return Answer::Now;
         }},
        {Cmd::Suggesting_Edge,
         [](Body &b, const CmdLine &c) {
             // An edge the combo box does not list would leave no edge chosen and the energy 0.
             const int n = toInt(c.arg(0));
             if (n >= 0 && n < b.ui.SuggestingEdge->count())
                 b.ui.SuggestingEdge->setCurrentIndex(n);
             updateEdge(b);
             return Answer::Now;
         }},
        {Cmd::Suggesting_Edge_eV,
         [](Body &b, const CmdLine &c) {
             b.ui.SuggestingEeV->setText(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::Suggesting_Pre_End_eV,
         [](Body &b, const CmdLine &c) {
             b.ui.DPreE->setText(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::Suggesting_Post_Start_eV,
         [](Body &b, const CmdLine &c) {
             b.ui.DPostS->setText(c.arg(0));
             return Answer::Now;
         }},
    };
    return commands;
}

namespace BatchCommands {
const QVector<Entry> &displayCommands()
{
    return Body::DisplayCommands::table();
}
} // namespace BatchCommands
