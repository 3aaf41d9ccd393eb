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

namespace {

// The suggested edge energy after the element, the edge or the use flag changed.
void updateEdge(Body &b)
{
    // Call this after the widget has its new value, so that the refill works from the new state.
    b.newElmSuggested();
}

// An id that belongs to no button leaves the shown image as it was, and nothing is logged.
void selectDisplayMode(const WindowParts &w, int id)
{
    // The group gives a null pointer for an unknown id, so the test must stay in front of
    // setChecked.
    if (QAbstractButton *button = w.dispModeGroup.button(id))
        button->setChecked(true);
}

// The handlers mostly set the same widgets that a user would, so a script and the window share one
// state and later lines see what earlier ones left.
const QVector<Entry> &table()
{
    // Created once, on the first call; buildTable copies the function pointers out of it.
    static const QVector<Entry> commands = {
        {Cmd::set_fluo_type,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.ui.FluoType->setChecked(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::set_band_w,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // The text is rebuilt from the converted integer, so the field receives a plain
             // number: "007" becomes "7", and "12px" becomes "0".
             w.ui.HWidth->setText(QString::number(toInt(c.arg(0))));
             return Answer::Now;
         }},
        {Cmd::set_band_h,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.ui.VWidth->setText(QString::number(toInt(c.arg(0))));
             return Answer::Now;
         }},
        {Cmd::select_disp_image,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // A word that is no number reads as 0 and so asks for the button with id 0.
             selectDisplayMode(w, toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::seek_image,
         [](Body &b, const WindowParts &, const CmdLine &c) {
             b.seekImage(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::move_position,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // Whole numbers only: "12.7" does not convert as an integer and becomes 0, not 12.
             w.ui.dispA->setRealMousePos(toInt(c.arg(0)), toInt(c.arg(1)));
             return Answer::Now;
         }},
        {Cmd::save_spectra,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.spectrumView->saveData(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::cbar_set_range,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // The limits are plain fields, so assigning them draws nothing. Both are set before
             // the one paintCBar call, which would otherwise show a new minimum with an old
             // maximum. Their order is not checked.
             w.ui.CBar->valueMin = toReal(c.arg(0));
             w.ui.CBar->valueMax = toReal(c.arg(1));
             w.ui.CBar->paintCBar();
             qDebug().noquote() << "setting cbar" << w.ui.CBar->valueMin << w.ui.CBar->valueMax;
             return Answer::Now;
         }},
        {Cmd::cbar_set_all,
         [](Body &b, const WindowParts &, const CmdLine &) {
             // This line carries no values of its own, so a script that wants a new range writes
             // cbar_set_range before it.
             b.cBarUpdated();
             qDebug().noquote() << "cbar set all";
             return Answer::Now;
         }},
        {Cmd::select_region,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // Four integers, passed in the order written. zoom_in takes its view from the
             // selected area, so this line goes before it.
             w.ui.dispA->setSelectedArea(toInt(c.arg(0)), toInt(c.arg(1)), toInt(c.arg(2)), toInt(c.arg(3)));
             return Answer::Now;
         }},
        {Cmd::scale_reset,
         [](Body &, const WindowParts &w, const CmdLine &) {
             w.ui.dispA->resetImageViewWindow();
             return Answer::Now;
         }},
        {Cmd::view_square_pixels,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // Stricter than isOn, which would take "2" or "yes" as off. Here only 0 and 1, with
             // blanks around them allowed, touch the box; any other word is logged as it was
             // written and changes nothing.
             const QString a = c.arg(0).trimmed();
             if (a == QLatin1String("0") || a == QLatin1String("1"))
                 w.ui.SquarePixels->setChecked(a == QLatin1String("1"));
             else
                 logFailure(
                     QCoreApplication::translate("Body", "view_square_pixels: 0 or 1, not \"%1\"").arg(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::zoom_in,
         [](Body &, const WindowParts &w, const CmdLine &) {
             w.ui.dispA->setViewWAsSelectedArea();
             return Answer::Now;
         }},
        {Cmd::tavrinel_normalize,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // This sets the spectrum view's own flag. The analysis panel has a separate one, set
             // by analyzer_view_normalize.
             w.spectrumView->setNormalize(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::tavrinel_enerugy_correction,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.spectrumView->setEnergyCorrection(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::quit,
         [](Body &, const WindowParts &w, const CmdLine &) {
             // The window is asked to quit, and Never states that no answer follows for this line.
             w.windowCare.quitByScriptLine();
             return Answer::Never;
         }},
        {Cmd::Use_I0,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.ui.UseI0->setChecked(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::Suggest_Elm,
         [](Body &b, const WindowParts &, const CmdLine &c) {
             // By its object name, as every command finds its widget: a form that names the
             // box otherwise has none of that name, and the line only refills the energy. The
             // log says so, or a script would seem to switch the suggestion on.
             if (auto *box = b.findChild<QAbstractButton *>(QStringLiteral("UseSuggestElm")))
                 box->setChecked(isOn(c.arg(0)));
             else
                 logWithTime(QStringLiteral("Suggest_Elm: this program's form has no box UseSuggestElm, so the "
                                            "line switches nothing"));
             // Outside the branch, so the refill is done whether or not the box was found.
             updateEdge(b);
             return Answer::Now;
         }},
        {Cmd::Suggesting_Elm,
         [](Body &b, const WindowParts &w, const CmdLine &c) {
             // The element must be in its field before the refill, which would otherwise work from
             // the previous one.
             w.ui.SuggestingElm->setText(c.arg(0));
             updateEdge(b);
             return Answer::Now;
         }},
        {Cmd::Suggesting_Edge,
         [](Body &b, const WindowParts &w, const CmdLine &c) {
             // An edge the combo box does not list would leave no edge chosen and the energy 0.
             const int n = toInt(c.arg(0));
             // With four entries, 0 to 3 are taken, while -1 and 4 keep the present edge. A word
             // that is no number reads as 0 and picks the first entry.
             if (n >= 0 && n < w.ui.SuggestingEdge->count())
                 w.ui.SuggestingEdge->setCurrentIndex(n);
             // Done even when the index was out of range; the refill then uses the edge that
             // stayed chosen.
             updateEdge(b);
             return Answer::Now;
         }},
        {Cmd::Suggesting_Edge_eV,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // No updateEdge here, since a refill would put the suggested energy in place of the
             // given one. For the same reason this line belongs after those for the element and
             // the edge.
             w.ui.SuggestingEeV->setText(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::Suggesting_Pre_End_eV,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // The text goes into the field unconverted, so a word that is no number is not caught
             // here.
             w.ui.DPreE->setText(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::Suggesting_Post_Start_eV,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.ui.DPostS->setText(c.arg(0));
             return Answer::Now;
         }},
    };
    return commands;
}

} // namespace

namespace BatchCommands {
// Called by buildTable, which enters these rows into the shared array.
const QVector<Entry> &displayCommands()
{
    return table();
}
} // namespace BatchCommands
