/*
 * Shows a target spectrum against a reference in the embedded view and handles wheel zoom,
 * dragging and the read-outs itself. The viewX0 to viewX1 pair is the stretch on show, while the
 * fullX0 to fullX1 pair is what a reset returns to. Pointer positions become values through coord,
 * whose screen side is set anew from the widget's size before each use in the handlers.
 */
#include "widgets/Tavrinel.h"

#include "app/Globals.h"
#include "app/Log.h"
#include "widgets/DispA.h"
#include "widgets/FileDialogs.h"
#include "widgets/MouseC.h"
#include "widgets/ValueFields.h"

#include <QFileDialog>

// Defined with the drawing: widens a zero or non-finite axis so that the mapping stays finite.
void usableRange(double &lo, double &hi);

Tavrinel::Tavrinel(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this);

    markerEnergy = -1;
    // Pointers to members: assigning a new spectrum to target keeps them valid.
    allCurves.append(&target);
    allCurves.append(&reference);
    autoScale = true;
    viewX0 = fullX0 = 0;
    viewX1 = fullX1 = 1;
    // The slots below zoom and pan along x only, in place of the view's own handling.
    Xafs->zoomEnabled = false;
    Xafs->panEnabled = false;

    connect(Xafs, SIGNAL(drawImage1(QPainter *)), this, SLOT(draw(QPainter *)));

    // Opened from the view, it comes up in front of it.
    saveDialog.makeWith([this, folder = existingFolderOr(DataRoot)] {
        auto *d = new QFileDialog(this, QString(), QString(), QString());
        d->setWindowFlag(Qt::Dialog);
        setUpFileDialog(d);
        // This folder was looked up when the view was built, not when the dialog opens.
        d->setDirectory(folder);
        d->setFileMode(QFileDialog::AnyFile);
        d->setAcceptMode(QFileDialog::AcceptSave);
        d->setNameFilters({tr("Data File (*.dat)"), tr("Any Files (* *.*)")});
        d->setWindowTitle(tr("Save Spectra"));
        connect(d, &QFileDialog::fileSelected, this, &Tavrinel::saveData);
        return d;
    });

    // A wheel turn writes the read-outs with six significant digits.
    for (QLineEdit *field : {XVal, YVal}) {
        reserveWidthFor(field, widestSixDigitText());
        keepTextWhole(field);
    }

    connect(Save, &QPushButton::clicked, this, [this] { saveDialog()->show(); });
    // Points at the view's live mouse record, which the slots connected below read.
    mouse = &Xafs->mouse;
    connect(Xafs, &DispA::mouseMoved0, this, &Tavrinel::onMouseMoved);
    connect(Xafs, &DispA::wheelMoved0, this, &Tavrinel::onWheelMoved);
    connect(ResetXScale, &QPushButton::clicked, this, &Tavrinel::resetXScale);
}

// The dialog goes with the view, first: left behind, its folder-reading thread can still be
// running when the process ends.
Tavrinel::~Tavrinel()
{
    delete saveDialog.release();
}

double Tavrinel::setXafsSpectrum(const XafsSpectrum &s)
{
    target = s;
    // Reads the limits of target, so it has to follow the assignment.
    autoXRange();
    Xafs->update();
    emit updated();
    return target.edge - reference.edge;
}

void Tavrinel::setSpectrum(const Spectrum &s)
{
    raw = s;
    Xafs->update();
    emit updated();
}

void Tavrinel::autoXRange()
{
    // With automatic scaling off, a new spectrum changes neither the stretch on show nor the one a
    // reset returns to.
    if (!autoScale)
        return;
    const double shift = target.shifted ? target.shift : 0;
    fullX0 = viewX0 = target.minX - shift;
    fullX1 = viewX1 = target.maxX - shift;
}

void Tavrinel::resetXScale()
{
    viewX0 = fullX0;
    viewX1 = fullX1;
    Xafs->update();
    emit updated();
}

void Tavrinel::update()
{
    // QWidget::update() is not virtual, so a call through a base pointer does not come here and
    // emits nothing.
    Xafs->update();
    emit updated();
}

void Tavrinel::setPlotScreen()
{
    // Bottom and top are swapped so that larger values lie higher on the screen.
    coord.setScreen(0, Xafs->height(), Xafs->width(), 0);
    coord.applyMargins();
}

void Tavrinel::onWheelMoved()
{
    if (target.points.isEmpty())
        return;
    setPlotScreen();
    // The value under the pointer before the zoom, which stays in place: a view of 100 to 200 with
    // e = 150 and f = 0.5 becomes 125 to 175.
    const double e = coord.screenToRealX(mouse->current.x());
    const double f = Xafs->wheelFactor;
    viewX0 = (viewX0 - e) * f + e;
    viewX1 = (viewX1 - e) * f + e;
    // Copies, so that widening an empty range for the mapping leaves the stored view alone.
    double x0 = viewX0, x1 = viewX1;
    usableRange(x0, x1);
    coord.setRealX(x0, x1);
    XVal->setText(QString::number(coord.screenToRealX(mouse->current.x()), 'g', 6));
    YVal->setText(QString::number(coord.screenToRealY(mouse->current.y()), 'g', 6));
    Xafs->update();
    emit updated();
}

void Tavrinel::onMouseMoved()
{
    if (target.points.isEmpty())
        return;
    setPlotScreen();
    const Spectrum &shown = Normalized->isChecked() ? target.preBaseDoubleNormalized : target;
    double x0 = viewX0, x1 = viewX1, y0 = shown.minY, y1 = shown.maxY;
    usableRange(x0, x1);
    usableRange(y0, y1);
    coord.setReal(x0, y0, x1, y1);

    const double x = coord.screenToRealX(mouse->current.x());
    const double y = coord.screenToRealY(mouse->current.y());
    XVal->setText(QStringLiteral("%1").arg(x, 0, 'f', 1));
    YVal->setText(QStringLiteral("%1").arg(y, 0, 'f', 3));

    // The point whose stretch between the neighbouring midpoints holds the pointer's energy.
    const double X = x + (target.shifted ? target.shift : 0);
    const int n = target.points.size();
    // The last point holds everything beyond the last midpoint. With points at 10, 20 and 40, X =
    // 14 gives 0, X = 15 gives 1 and X = 35 gives 2.
    int index = n - 1;
    for (int i = 0; i < n - 1; i++) {
        if ((target.points.at(i).x() + target.points.at(i + 1).x()) / 2 > X) {
            index = i;
            break;
        }
    }
    Position->setText(QString::number(index));

    // Code 0 is the left button pressed without modifiers; keys pressed later in the drag do not
    // matter.
    if (mouse->pressed && MouseC::mouseModeCode(mouse->pressButton, mouse->pressModifiers) == 0) {
        // Moves the window against the pointer, so the curve follows it: from 105 to 108 gives d =
        // -3, and a view of 100 to 200 becomes 97 to 197.
        const double d = coord.screenToRealX(mouse->previous.x()) - coord.screenToRealX(mouse->current.x());
        viewX0 += d;
        viewX1 += d;
    }
}

void Tavrinel::saveData(const QString &fname)
{
    const QString dat = QStringLiteral("dat");
    // One chosen name yields a file per spectrum, told apart by the tag; the further curves are
    // numbered from 0.
    target.save(withDefaultSuffix(withTag(fname, QStringLiteral("T")), dat), true);
    reference.save(withDefaultSuffix(withTag(fname, QStringLiteral("std")), dat), false);
    for (int i = 0; i < curves.size(); i++)
        curves.at(i)->save(withDefaultSuffix(withTag(fname, QStringLiteral("other%1").arg(i)), dat), false);
}
