// Spectrum text files: the plain two-column reader, the "9809" angle-scan reader and the writer.

#include "spectrum/Constants.h"
#include "spectrum/XafsSpectrum.h"

#include <QDebug>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cmath>

namespace {

// Default monochromator crystal spacing of "9809" files without a "D=" item, Å.
constexpr double default9809Spacing = 3.13553;

constexpr int data9809MinItems = 5;

QStringList simplifiedItems(const QString &line)
{
    return line.simplified().split(QLatin1Char(' '));
}

// E = hc / (2 d sin θ), θ in degrees, d in Å.
double braggEnergy(double thetaDeg, double d)
{
    return hc / ((d + d) * std::sin(thetaDeg * pi / 180));
}

} // namespace

bool Spectrum::readXY(const QString &file)
{
    points.clear();
    resetRange();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "Can't open : " << file;
        return false;
    }
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QStringList items = simplifiedItems(in.readLine());
        if (items.size() < 2 || items[0].startsWith(QLatin1Char('#')))
            continue;
        // A column-title line without "#" is not a point at (0, 0).
        bool okX = false;
        bool okY = false;
        const double x = items[0].toDouble(&okX);
        const double y = items[1].toDouble(&okY);
        if (okX && okY)
            append(x, y);
    }
    f.close();
    if (points.isEmpty())
        qDebug() << "No data point in file : " << file;
    return !points.isEmpty();
}

bool XafsSpectrum::is9809File(QTextStream &stream)
{
    stream.seek(0);
    const QString first = stream.readLine().simplified();
    return first.left(4) == QLatin1String("9809");
}

bool XafsSpectrum::isPlainFile(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return true;
    QTextStream in(&f);
    return !is9809File(in);
}

bool XafsSpectrum::load(const QString &file)
{
    plainFile = isPlainFile(file) ? 1 : 0;
    return plainFile ? readXY(file) : read9809(file);
}

bool XafsSpectrum::read9809(const QString &file)
{
    points.clear();
    resetRange();
    i0Curve.points.clear();
    i0Curve.resetRange();
    iCurve.points.clear();
    iCurve.resetRange();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "Can't open : " << file;
        return false;
    }
    QTextStream in(&f);
    double d = default9809Spacing;
    bool header = true;
    while (!in.atEnd()) {
        const QStringList items = simplifiedItems(in.readLine());
        if (header) {
            // The "Offset" line closes the header but its own "D=" still counts.
            if (!items.isEmpty())
                header = (items[0] != QLatin1String("Offset"));
            for (int j = 0; j < items.size() - 1; j++) {
                if (items[j] == QLatin1String("D="))
                    d = items[j + 1].toDouble();
            }
            continue;
        }
        if (items.size() < data9809MinItems)
            continue;
        const double theta = items[1].toDouble();
        const double i0 = items[3].toDouble();
        const double i = items[4].toDouble();
        const double e = braggEnergy(theta, d);
        const double mu = (i0 * i > 0) ? std::log(i0 / i) : 1.0;
        append(e, mu);
        i0Curve.append(e, i0);
        iCurve.append(e, i);
    }
    f.close();
    // Without data lines there is no spectrum: that is a failed read, not an empty success.
    if (points.isEmpty()) {
        qDebug() << "No data line in 9809 file : " << file;
        return false;
    }
    return true;
}

bool XafsSpectrum::save(const QString &file, bool subtractECorr) const
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qDebug() << "Can't open : " << file;
        return false;
    }
    QTextStream out(&f);
    out << "###Sorbentine::XafsSpectrum\n";
    out << "# midx    : " << edge << "\n";
    out << "# dMut    : " << dMut << "\n";
    out << "# pre   vic : " << pre.c0 << " " << pre.slope << " " << pre.C << " " << pre.D << "\n";
    out << "# poste vic : " << post.c0 << " " << post.slope << " " << post.C << " " << post.D << "\n";
    out << "#\n";
    out << "# x  double-normalized-pre-base y pre post\n";
    const int n = points.size();
    const int nNorm = preBaseDoubleNormalized.points.size();
    for (int i = 0; i < n; i++) {
        const double X = effectiveX(i);
        const double x = subtractECorr ? X - eCorr : X;
        const double norm = (i < nNorm) ? preBaseDoubleNormalized.points.at(i).y() : 0.0;
        out << x << "\t" << norm << "\t" << points.at(i).y() << "\t" << pre.lineValue(X) << "\t"
            << post.lineValue(X) << "\n";
    }
    out.flush();
    const bool ok = out.status() == QTextStream::Ok && f.error() == QFileDevice::NoError;
    f.close();
    if (!ok || f.error() != QFileDevice::NoError) {
        qDebug() << "Error on writing file : " << file;
        return false;
    }
    return true;
}
