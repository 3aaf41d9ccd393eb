#include "image/I0Spectrum.h"

#include "app/InputFile.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace {
constexpr qint64 maxSpectrumBytes = 64 * 1024 * 1024;
}

namespace I0Spectrum {

bool sortedPoints(const QVector<double> &energies, const QVector<double> &values, QVector<QPointF> &points)
{
    points.clear();
    for (int i = 0; i < energies.size() && i < values.size(); ++i)
        points.append(QPointF(energies.at(i), values.at(i)));
    std::stable_sort(points.begin(), points.end(), [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
    for (int i = 1; i < points.size(); ++i) {
        if (points.at(i).x() == points.at(i - 1).x())
            return false;
    }
    return true;
}

bool parse(const QByteArray &text, QVector<QPointF> &points, QString *error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    QVector<double> energies;
    QVector<double> values;
    const QList<QByteArray> lines = text.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        const QByteArray line = lines.at(n).simplified();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> items = line.split(' ');
        bool okE = false;
        bool okV = false;
        const double e = items.value(0).toDouble(&okE);
        const double v = items.size() >= 2 ? items.at(1).toDouble(&okV) : 0;
        if (items.size() != 2 || !okE || !okV || !std::isfinite(e) || !std::isfinite(v)) {
            *error = QCoreApplication::translate("Failure", "line %1 is not two numbers").arg(n + 1);
            return false;
        }
        energies.append(e);
        values.append(v);
    }
    if (energies.isEmpty()) {
        *error = QCoreApplication::translate("Failure", "no points");
        return false;
    }
    if (!sortedPoints(energies, values, points)) {
        *error = QCoreApplication::translate("Failure", "an energy is listed twice");
        points.clear();
        return false;
    }
    return true;
}

bool read(const QString &file, QVector<QPointF> &points, QString *error)
{
    QFile f(file);
    QString reason;
    if (!openInputFile(f, QIODevice::ReadOnly, &reason)) {
        *error = QCoreApplication::translate("Failure", "Can't open I0 spectrum %1 : %2").arg(file, reason);
        return false;
    }
    if (f.size() > maxSpectrumBytes) {
        *error = QCoreApplication::translate("Failure", "I0 spectrum too large : %1").arg(file);
        return false;
    }
    QString why;
    if (!parse(f.readAll(), points, &why)) {
        *error = QCoreApplication::translate("Failure", "Not an I0 spectrum (%1) : %2").arg(why, file);
        return false;
    }
    return true;
}

} // namespace I0Spectrum
