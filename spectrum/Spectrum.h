#ifndef SORBENTINE_SPECTRUM_H
#define SORBENTINE_SPECTRUM_H

#include <QPointF>
#include <QString>
#include <QVector>

// A list of (energy in eV, value) points with the running extremes of what was appended, an
// optional energy shift that every lookup by energy applies, and a running-mean smoothed copy of
// the values. A plain value: copies share the lists until one side writes, then detach.
class Spectrum
{
public:
    Spectrum() = default;

    // Sentinels of the extreme indices before any point sets them (0x8FFFFFFF and 0x70000001).
    static constexpr qint32 noMinYIndex = -1879048193;
    static constexpr qint32 noMaxYIndex = 1879048193;

    bool use = true;
    QVector<QPointF> points;
    double minX = 1e300;
    double minY = 1e300;
    double maxX = -1e300;
    double maxY = -1e300;
    qint32 minYIndex = noMinYIndex;
    qint32 maxYIndex = noMaxYIndex;
    QVector<double> smoothed;
    bool shifted = false;
    double shift = 0;

    inline void append(double x, double y);
    void resetRange();
    void resetMembers();

    // Effective energy of point i: the stored energy less the shift while the shift applies.
    double effectiveX(int i) const { return shifted ? points.at(i).x() - shift : points.at(i).x(); }

    double valueAt(double E) const;
    double smoothedValueAt(double E) const;
    void smooth(int k);
    // The running means of smooth(k) over the values of the n points p, into out[0 … n − 1].
    static void runningMean(const QPointF *p, int n, int k, double *out);

    // Far more points than any measured spectrum holds (a scan has thousands). A file with more
    // is refused rather than read until memory runs out.
    static constexpr int maxFilePoints = 10'000'000;

    // Plain two-column text file: defined with the other spectrum file operations. A file of
    // more than maxPoints points is refused and leaves no points.
    bool readXY(const QString &file, int maxPoints = maxFilePoints);
};

// The "9809" angle-scan file into the absorption mu and the I0 and I curves, as
// XafsSpectrum::read9809 reads it; a file of more than maxPoints data points is refused and
// leaves all three empty.
bool read9809Curves(const QString &file, Spectrum &mu, Spectrum &i0Curve, Spectrum &iCurve,
                    int maxPoints = Spectrum::maxFilePoints);

// Inline: every builder of curves calls it once per point.
void Spectrum::append(double x, double y)
{
    points.append(QPointF(x, y));
    const int index = points.size() - 1;
    // Strict comparisons: on equal values the earliest point keeps its index.
    if (x < minX)
        minX = x;
    if (y < minY) {
        minY = y;
        minYIndex = index;
    }
    if (x > maxX)
        maxX = x;
    if (y > maxY) {
        maxY = y;
        maxYIndex = index;
    }
}

#endif
