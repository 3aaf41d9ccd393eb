#ifndef SORBENTINE_I0SPECTRUM_H
#define SORBENTINE_I0SPECTRUM_H

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QVector>

// An I0 spectrum: the incident intensity recorded once per energy, as scanning microscopes
// keep it (an ".xsp" file of two columns, energy in eV and counts, or a monitor in an HDF5
// file). It stands in for I0 images: each I1 image gets the I0 of its energy, interpolated
// linearly, exactly as flat I0 images of those values would give it.
namespace I0Spectrum {

// The points in order of energy; false with the reason in *error (naming the line) when a
// line is not two numbers, an energy repeats or is not finite, or there is no point. Blank
// lines and lines beginning with '#' are passed over.
bool parse(const QByteArray &text, QVector<QPointF> &points, QString *error);
// The same from a file; *error names it.
bool read(const QString &file, QVector<QPointF> &points, QString *error);
// The points (energy, value) in order of energy; false when an energy repeats.
bool sortedPoints(const QVector<double> &energies, const QVector<double> &values, QVector<QPointF> &points);

} // namespace I0Spectrum

#endif
