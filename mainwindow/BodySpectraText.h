#ifndef SORBENTINE_BODYSPECTRATEXT_H
#define SORBENTINE_BODYSPECTRATEXT_H

// Number text of the per-pixel spectra files, appended to a line buffer. A file holds millions
// of numbers, so they are formatted straight into bytes rather than through a text stream,
// in the same notation. std::to_chars neither reads the C library's locale (a decimal comma
// would end up in the file) nor parses a format string. Private to mainwindow/.

#include "spectrum/Spectrum.h"

#include <QByteArray>

#include <charconv>
#include <cmath>

namespace SpectraText {

inline void appendInt(QByteArray &out, int v)
{
    char buf[16];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, int(r.ptr - buf));
}

// 6 significant digits, plain or exponent notation, whichever is shorter: what a text
// stream writes by default and QString::number(v, 'g', 6), which is printf's "%.6g" in the
// C locale (an exponent of at least two digits, trailing zeros dropped).
inline void appendReal(QByteArray &out, double v)
{
    if (!std::isfinite(v)) {
        out.append(std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf");
        return;
    }
    // A text stream writes no sign on a negative zero.
    if (v == 0) {
        out.append('0');
        return;
    }
    char buf[32];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    out.append(buf, int(r.ptr - buf));
}

// " E v" for every point of s, the value taken from values at the same index (0 where it has
// fewer points).
inline void appendPairs(QByteArray &out, const Spectrum &s, const Spectrum &values)
{
    const int n = s.points.size();
    const int m = values.points.size();
    for (int i = 0; i < n; ++i) {
        out.append(' ');
        appendReal(out, s.points.at(i).x());
        out.append(' ');
        appendReal(out, i < m ? values.points.at(i).y() : 0.0);
    }
}

} // namespace SpectraText

#endif
