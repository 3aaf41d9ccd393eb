// Spectrum text files: the plain two-column reader and the "9809" angle-scan reader.

#include "app/InputFile.h"
#include "app/LineReader.h"
#include "spectrum/Constants.h"
#include "app/Log.h"
#include "spectrum/XafsSpectrum.h"

#include <QDebug>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <initializer_list>

namespace {

// Default monochromator crystal spacing of "9809" files without a "D=" item, Å.
constexpr double default9809Spacing = 3.13553;

constexpr int data9809MinItems = 5;

QStringList simplifiedItems(const QString &line)
{
    return line.simplified().split(QLatin1Char(' '));
}

// A refused file keeps nothing, not even the memory its points took.
void discardPoints(Spectrum &s)
{
    s.points = QVector<QPointF>();
    s.resetRange();
}

// Opens a spectrum file for reading; a file that cannot be opened gets one failure line.
bool openSpectrumFile(QFile &f)
{
    QString why;
    if (openInputFile(f, QIODevice::Text, &why))
        return true;
    if (!refusedAsNotRegular(f.fileName(), why))
        logFailure() << "Can't open : " << f.fileName() << ":" << qUtf8Printable(why);
    return false;
}

void reportTooManyPoints(const QString &file, int maxPoints)
{
    logFailure(QCoreApplication::translate("Failure", "More than %1 points, file refused: %2")
                   .arg(QString::number(maxPoints), debugText(file)));
}

// The next line, or false after reporting a line too long to read (the spectra are emptied).
bool nextLine(QTextStream &in, QString &line, const QString &file, std::initializer_list<Spectrum *> spectra)
{
    if (readCappedLine(in, line))
        return true;
    for (Spectrum *s : spectra)
        discardPoints(*s);
    logFailure().noquote() << longLineMessage(file);
    return false;
}

// Points with a value that is not finite (nan, inf, or beyond the double range) are left out:
// one of them would make the range of the whole spectrum infinite. One debug line per file
// tells how many went, however many there are.
struct SkippedPoints : SkippedLines
{
    void report(const QString &file) const
    {
        if (count > 0)
            logFailure(QCoreApplication::translate(
                           "Failure", "Skipped %1 point(s) with a value that is not finite, the first on line %2 of %3")
                           .arg(QString::number(count), QString::number(first), debugText(file)));
    }
};

// E = hc / (2 d sin θ), θ in degrees, d in Å.
double braggEnergy(double thetaDeg, double d)
{
    return hc / ((d + d) * std::sin(thetaDeg * pi / 180));
}

} // namespace

bool Spectrum::readXY(const QString &file, int maxPoints)
{
    points.clear();
    resetRange();
    QFile f(file);
    if (!openSpectrumFile(f))
        return false;
    QTextStream in(&f);
    SkippedPoints skipped;
    int lineNumber = 0;
    QString line;
    while (!in.atEnd()) {
        ++lineNumber;
        if (!nextLine(in, line, file, {this}))
            return false;
        const QStringList items = simplifiedItems(line);
        if (items.size() < 2 || items[0].startsWith(QLatin1Char('#')))
            continue;
        bool okX = false;
        bool okY = false;
        const double x = items[0].toDouble(&okX);
        const double y = items[1].toDouble(&okY);
        // A column-title line without "#" is not a point at (0, 0). A number beyond the double
        // range converts to an infinity that is not ok: it is a number, but not one to keep.
        if (!(okX || std::isinf(x)) || !(okY || std::isinf(y)))
            continue;
        if (!std::isfinite(x) || !std::isfinite(y)) {
            skipped.add(lineNumber);
            continue;
        }
        if (points.size() >= maxPoints) {
            discardPoints(*this);
            reportTooManyPoints(file, maxPoints);
            return false;
        }
        append(x, y);
    }
    f.close();
    skipped.report(file);
    if (points.isEmpty())
        logFailure(QCoreApplication::translate("Failure", "No data point in file :  %1").arg(debugText(file)));
    return !points.isEmpty();
}

bool XafsSpectrum::is9809File(QTextStream &stream)
{
    stream.seek(0);
    // A first line too long to read is no "9809" line; the plain reader then refuses the file.
    QString first;
    readCappedLine(stream, first);
    first = first.simplified();
    return first.left(4) == QLatin1String("9809");
}

bool XafsSpectrum::isPlainFile(const QString &file)
{
    // One that cannot be opened is left to the plain reader, which reports it.
    QFile f(file);
    if (!openInputFile(f, QIODevice::Text))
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
    return read9809Curves(file, *this, i0Curve, iCurve);
}

bool read9809Curves(const QString &file, Spectrum &mu, Spectrum &i0Curve, Spectrum &iCurve, int maxPoints)
{
    for (Spectrum *s : {&mu, &i0Curve, &iCurve}) {
        s->points.clear();
        s->resetRange();
    }
    QFile f(file);
    if (!openSpectrumFile(f))
        return false;
    QTextStream in(&f);
    double d = default9809Spacing;
    bool header = true;
    SkippedPoints skipped;
    int lineNumber = 0;
    QString line;
    while (!in.atEnd()) {
        ++lineNumber;
        if (!nextLine(in, line, file, {&mu, &i0Curve, &iCurve}))
            return false;
        const QStringList items = simplifiedItems(line);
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
        const double m = (i0 * i > 0) ? std::log(i0 / i) : 1.0;
        // Besides "nan" and "inf" in the file, θ = 0 puts the energy at infinity and a vast
        // I0 / I the absorption.
        if (!std::isfinite(e) || !std::isfinite(m) || !std::isfinite(i0) || !std::isfinite(i)) {
            skipped.add(lineNumber);
            continue;
        }
        if (mu.points.size() >= maxPoints) {
            for (Spectrum *s : {&mu, &i0Curve, &iCurve})
                discardPoints(*s);
            reportTooManyPoints(file, maxPoints);
            return false;
        }
        mu.append(e, m);
        i0Curve.append(e, i0);
        iCurve.append(e, i);
    }
    f.close();
    skipped.report(file);
    // Without data lines there is no spectrum: that is a failed read, not an empty success.
    if (mu.points.isEmpty()) {
        logFailure(QCoreApplication::translate("Failure", "No data line in 9809 file :  %1").arg(debugText(file)));
        return false;
    }
    return true;
}
