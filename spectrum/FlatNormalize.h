#ifndef SORBENTINE_FLATNORMALIZE_H
#define SORBENTINE_FLATNORMALIZE_H

// Sorbentine's normalisation of many spectra on the same energies, as the 2D runs need it: the
// energies and the search window of the first edge guess are taken once; each spectrum is
// written into a thread's scratch and normalised there into flat arrays indexed by point. It
// gives what XafsSpectrum's normalisation gives (edge, dMut and the pre-base double-normalised
// values) bit for bit: the same steps with the same floating-point operations in the same
// order, where the smoothed values at a point's own energy are read without searching for it.
//
// It applies to spectra that are not shifted, whose energies rise strictly, with at least three
// points, in Sorbentine only. A spectrum whose base lines get a junction is left to the general
// normalisation (normalize() returns false).

#include "spectrum/EdgeSteps.h"
#include "spectrum/SuggestElm.h"
#include "spectrum/XafsSpectrum.h"

#include <QVector>

#include <vector>

class FlatNormalize
{
public:
    FlatNormalize() = default;
    // The spectra's energies, their line form (`linear` as for XafsSpectrum) and edge-search
    // conditions.
    FlatNormalize(const QVector<double> &energies, int linear, const SuggestElm &cond);

    bool usable() const { return ok; }
    int points() const { return n; }

    // One thread's storage, made ready by prepare() and kept in place (it points into itself).
    // setValue() writes a spectrum's values before normalize().
    struct Scratch
    {
        XafsSpectrum spectrum; // its points carry the energies and the values
        std::vector<double> smoothed; // the running means of smooth(2)
        std::vector<double> own; // the smoothed values at each point's own energy
        std::vector<double> pre, post; // the base lines at each point
        std::vector<double> dnorm; // (y − pre) / (post − pre)
        double edge = 0;
        double dMut = 0;
        QPointF *values = nullptr; // spectrum's points, set by prepare()
        void setValue(int i, double y) { values[i].setY(y); }
        const QPointF *pointData() const { return spectrum.points.constData(); }
    };

    // A scratch with these energies; its values are to be set before each normalize().
    void prepare(Scratch &w) const;

    // Normalises the values in w; false when a base line got a junction: the spectrum then
    // wants XafsSpectrum's normalisation, and w holds nothing of use.
    bool normalize(Scratch &w) const;

private:
    bool ok = false;
    int n = 0;
    int linear = 1;
    SuggestElm cond;
    QVector<double> energies;
    QVector<double> lambda, lambda3; // λ = hc / E and λ³ at every point, Å
    EdgeSearch search;
};

#endif
