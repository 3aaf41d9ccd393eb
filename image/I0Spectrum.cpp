/*
 * Turns a two-column text of energies and counts into points sorted by energy, and interpolates
 * those points at other energies. read loads the whole file and hands its bytes to parse, which
 * checks each line and passes the collected columns to sortedPoints for ordering and the test for
 * repeats. valuesAt is a separate later step that relies on that order and does not check it. No
 * state is kept between calls; results go out through reference arguments, and a false return
 * comes with a reason, except from sortedPoints, whose caller words it.
 */
#include "image/I0Spectrum.h"

#include "app/InputFile.h"
#include "app/TextUtils.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Bounds the bytes taken into memory before parsing; at maxPoints lines it still leaves about 671
// bytes for each.
constexpr qint64 maxSpectrumBytes = 64 * 1024 * 1024;
}

namespace I0Spectrum {

// Pairs the lists up to the end of the shorter one. On false, points still holds the sorted pairs,
// which parse clears.
bool sortedPoints(const QVector<double> &energies, const QVector<double> &values, QVector<QPointF> &points)
{
    points.clear();
    for (int i = 0; i < energies.size() && i < values.size(); ++i)
        points.append(QPointF(energies.at(i), values.at(i)));
    std::stable_sort(points.begin(), points.end(), [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
    // Sorting has put equal energies side by side, so comparing neighbours finds every repeat.
    for (int i = 1; i < points.size(); ++i) {
        if (points.at(i).x() == points.at(i - 1).x())
            return false;
    }
    return true;
}

// A null error is allowed here. points is untouched until sortedPoints runs, so a line that fails
// leaves the caller's earlier contents in it.
bool parse(const QByteArray &text, QVector<QPointF> &points, QString *error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    QVector<double> energies;
    QVector<double> values;
    // Line by line over the text itself, each line's words found in place: a spectrum of the
    // most points allowed is read in a few tens of milliseconds.
    const char *p = text.constData();
    const char *const end = p + text.size();
    // '\r' counts as space, so lines ending in CR LF parse like those ending in LF.
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    // n also counts blank and '#' lines, so n + 1 in a message is the line's number in the file.
    for (int n = 0; p; ++n) {
        const char *lineEnd = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *next = lineEnd ? lineEnd + 1 : nullptr; // none after the last line
        if (!lineEnd)
            lineEnd = end;
        const char *word[3] = {nullptr, nullptr, nullptr};
        int length[3] = {0, 0, 0};
        int words = 0;
        for (const char *q = p; q < lineEnd;) {
            while (q < lineEnd && space(*q))
                ++q;
            if (q == lineEnd)
                break;
            const char *w = q;
            while (q < lineEnd && !space(*q))
                ++q;
            if (words < 3) {
                word[words] = w;
                length[words] = int(q - w);
            }
            // Counted past the three words stored, so a line with extra columns is refused below.
            ++words;
        }
        p = next;
        if (words == 0 || *word[0] == '#')
            continue;
        bool okE = false;
        bool okV = false;
        // fromRawData copies nothing: the word still points into text, with its length marking the
        // end.
        const double e = QByteArray::fromRawData(word[0], length[0]).toDouble(&okE);
        const double v = words >= 2 ? QByteArray::fromRawData(word[1], length[1]).toDouble(&okV) : 0;
        if (words != 2 || !okE || !okV || !std::isfinite(e) || !std::isfinite(v)) {
            *error = QCoreApplication::translate("Failure", "line %1 is not two numbers").arg(n + 1);
            return false;
        }
        if (e <= 0 || e > 1e6) {
            *error = QCoreApplication::translate("Failure", "line %1: the energy is not above 0 and at most 1 MeV")
                         .arg(n + 1);
            return false;
        }
        // Tested before appending, so exactly maxPoints points pass and the next one fails.
        if (energies.size() == maxPoints) {
            *error = QCoreApplication::translate("Failure", "more than %1 points").arg(maxPoints);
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

// error must not be null. On false, values is left empty.
bool valuesAt(const QVector<QPointF> &points, const QVector<double> &energies, QVector<double> &values,
              QString *error)
{
    values.clear();
    if (energies.isEmpty())
        return true;
    const double low = energies.first();
    const double high = energies.last();
    if (points.isEmpty() || points.first().x() > low || points.last().x() < high) {
        *error = points.isEmpty()
            ? QCoreApplication::translate("Failure", "no points")
            : QCoreApplication::translate("Failure", "it covers %1 to %2 eV, not the I1 energies %3 to %4 eV")
                  .arg(QString::number(points.first().x(), 'g', 10), QString::number(points.last().x(), 'g', 10),
                       QString::number(low, 'g', 10), QString::number(high, 'g', 10));
        return false;
    }
    // The points the energies use: from the last one at or below the lowest energy to the
    // first one at or above the highest.
    auto below = [](const QPointF &p, double e) { return p.x() < e; };
    // With points at 280, 290 and 300 and energies from 285 to 295, the search finds 290, steps
    // back to 280, and last becomes 300. The range check above ensures that a point exists to step
    // back to.
    int first = int(std::lower_bound(points.begin(), points.end(), low, below) - points.begin());
    if (points.at(first).x() > low)
        --first;
    const int last = int(std::lower_bound(points.begin(), points.end(), high, below) - points.begin());
    for (int k = first; k <= last; ++k) {
        // Written as a negation so that NaN is refused too.
        if (!(points.at(k).y() > 0)) {
            *error = QCoreApplication::translate("Failure", "it counts %1 at %2 eV, within the I1 energies")
                         .arg(QString::number(points.at(k).y(), 'g', 10), QString::number(points.at(k).x(), 'g', 10));
            return false;
        }
    }
    values.reserve(energies.size());
    // k only moves forward, one pass for all energies, which is why they must be rising.
    int k = first;
    for (const double e : energies) {
        while (k + 1 < points.size() && points.at(k + 1).x() <= e)
            ++k;
        const QPointF &a = points.at(k);
        // An exact match takes the stored count, and the second test keeps k + 1 inside the list.
        // Otherwise, 285 between (280, 100) and (290, 200) gives 150.
        if (a.x() == e || k + 1 >= points.size())
            values.append(a.y());
        else
            values.append(lerp(e, a.x(), a.y(), points.at(k + 1).x(), points.at(k + 1).y()));
    }
    return true;
}

bool read(const QString &file, QVector<QPointF> &points, QString *error)
{
    QByteArray text;
    InputFileStep failed = InputFileStep::Open;
    QString reason;
    if (!readWholeInputFile(file, maxSpectrumBytes, text, &failed, &reason)) {
        if (failed == InputFileStep::Open)
            *error = QCoreApplication::translate("Failure", "Can't open I0 spectrum %1 : %2").arg(file, reason);
        else if (failed == InputFileStep::Size)
            *error = QCoreApplication::translate("Failure", "I0 spectrum too large : %1").arg(file);
        else
            *error
                = QCoreApplication::translate("Failure", "Error on reading %1 : %2").arg(escapeControls(file), reason);
        return false;
    }
    // parse knows only the line, so its reason is wrapped in a message that adds the file.
    QString why;
    if (!parse(text, points, &why)) {
        *error = QCoreApplication::translate("Failure", "Not an I0 spectrum (%1) : %2").arg(why, file);
        return false;
    }
    return true;
}

} // namespace I0Spectrum
