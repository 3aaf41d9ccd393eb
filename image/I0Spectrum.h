#ifndef SORBENTINE_I0SPECTRUM_H
#define SORBENTINE_I0SPECTRUM_H

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QVector>

// An I0 spectrum: the incident intensity recorded once per energy, as scanning microscopes
// keep it (an ".xsp" file of two columns, energy in eV and counts, or a monitor in an HDF5
// file). It stands in for I0 images: each I1 image gets the I0 of its energy, interpolated
// linearly between the two points around it (valuesAt), one flat I0 image per I1 energy.
namespace I0Spectrum {

// The most points a spectrum may have; a larger one is refused, naming the limit.
constexpr int maxPoints = 100000;

// The points in order of energy; false with the reason in *error (naming the line) when a
// line is not two numbers, an energy repeats, is not finite, is 0 or less or above 1 MeV,
// there is no point or more than maxPoints. Blank lines and lines beginning with '#' are
// passed over.
bool parse(const QByteArray &text, QVector<QPointF> &points, QString *error);
// The same from a file; *error names it.
bool read(const QString &file, QVector<QPointF> &points, QString *error);
// The points (energy, value) in order of energy; false when an energy repeats.
bool sortedPoints(const QVector<double> &energies, const QVector<double> &values, QVector<QPointF> &points);

// The I0 at each of the energies (rising), from the points (rising): a point's own value at its
// energy, else the straight line between the points on either side. False, with the reason in
// *error, when the points do not reach from the lowest energy to the highest, or a point
// between the last one at or below the lowest energy and the first one at or above the
// highest counts 0 or less.
bool valuesAt(const QVector<QPointF> &points, const QVector<double> &energies, QVector<double> &values,
              QString *error);

} // namespace I0Spectrum

#endif
