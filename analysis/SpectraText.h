#ifndef SORBENTINE_SPECTRATEXT_H
#define SORBENTINE_SPECTRATEXT_H

// Number text of the per-pixel spectra files, and the memory their lines are written into. A
// file holds millions of numbers, so they are formatted straight into bytes rather than through
// a text stream, in the same notation, without reading the C library's locale (a decimal comma
// would end up in the file) or parsing a format string. Written by the per-pixel spectra export.

#include "analysis/AnalyzeCond.h"
#include "spectrum/Spectrum.h"

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace SpectraText {

// The most bytes putInt and putReal write, and the bytes putReal may touch from where it
// starts (it lays its digits out in whole words; what it leaves past its text is written over
// by what follows).
constexpr int maxIntChars = 11;  // -2147483648
constexpr int maxRealChars = 13; // -2.22507e-308
constexpr int realRoom = 16;

inline char *putInt(char *out, int v)
{
    return std::to_chars(out, out + maxIntChars, v).ptr;
}

namespace detail {
// 10^k for k = 0 … 22: every one is a double exactly.
constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// a · 10^k, rounded once (|k| ≤ 22).
inline double scaled(double a, int k)
{
    return k >= 0 ? a * powersOfTen[k] : a / powersOfTen[-k];
}

// "00" "01" … "99".
struct DigitPairs
{
    char text[200];
    constexpr DigitPairs() : text()
    {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = char('0' + i / 10);
            text[2 * i + 1] = char('0' + i % 10);
        }
    }
};
inline constexpr DigitPairs digitPairs{};

// The six digits of m (100000 … 999999) in decimal exponent e, as printf's "%.6g" lays them
// out: plain notation for −4 ≤ e < 6, else d.ddddde±XX, trailing zeros and a bare point dropped.
// Touches at most 14 bytes from out.
inline char *layOut(char *out, std::uint32_t m, int e)
{
    char d[16] = {};
    const std::uint32_t high = m / 10000, low = m % 10000;
    std::memcpy(d, digitPairs.text + 2 * high, 2);
    std::memcpy(d + 2, digitPairs.text + 2 * (low / 100), 2);
    std::memcpy(d + 4, digitPairs.text + 2 * (low % 100), 2);
    int n = 6; // the digits up to the last that is not a trailing zero
    while (d[n - 1] == '0')
        --n;
    if (e < -4 || e >= 6) {
        out[0] = d[0];
        out[1] = '.';
        std::memcpy(out + 2, d + 1, 8);
        out += n > 1 ? n + 1 : 1;
        *out++ = 'e';
        *out++ = e < 0 ? '-' : '+';
        const int x = e < 0 ? -e : e;
        if (x >= 100)
            *out++ = char('0' + x / 100);
        std::memcpy(out, digitPairs.text + 2 * (x % 100), 2);
        return out + 2;
    }
    if (e < 0) {
        std::memcpy(out, "0.000", 5);
        out += 1 - e; // "0." and −e − 1 zeros
        std::memcpy(out, d, 8);
        return out + n;
    }
    std::memcpy(out, d, 8);
    if (n <= e + 1)
        return out + e + 1;
    out[e + 1] = '.';
    std::memcpy(out + e + 2, d + e + 1, 8);
    return out + n + 1;
}
} // namespace detail

// 6 significant digits, plain or exponent notation, whichever is shorter: what a text
// stream writes by default and QString::number(v, 'g', 6), which is printf's "%.6g" in the
// C locale (an exponent of at least two digits, trailing zeros dropped, an exact tie rounded to
// the even digit).
inline char *putReal(char *out, double v)
{
    if (!std::isfinite(v)) {
        const char *t = std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf";
        const size_t n = std::strlen(t);
        std::memcpy(out, t, n);
        return out + n;
    }
    // A text stream writes no sign on a negative zero.
    if (v == 0) {
        *out++ = '0';
        return out;
    }
    const double a = std::fabs(v);
    // Within these magnitudes a · 10^(5 − e) takes one exact power of ten, so it is the exact
    // product to within 2^−53 of it: its six-digit rounding is the exact value's except near a
    // half, which the exact conversion below decides.
    if (a >= 1e-15 && a < 1e20) {
        std::uint64_t bits;
        std::memcpy(&bits, &a, sizeof bits);
        const int binary = int((bits >> 52) & 0x7ff) - 1023;
        int e = (binary * 78913) >> 18; // ⌊binary · log10 2⌋: the decimal exponent, or one below
        double s = detail::scaled(a, 5 - e);
        if (s >= 1e6) {
            ++e;
            s = detail::scaled(a, 5 - e);
        }
        // Now 10^5 ≤ s ≤ 10^6. Next to 10^6 both exponents round to the same power of ten.
        const double whole = double(std::uint64_t(s));
        const double fraction = s - whole;
        if (s >= 1e5 && std::fabs(fraction - 0.5) > 1e-6) {
            std::uint32_t m = std::uint32_t(whole) + (fraction > 0.5 ? 1 : 0);
            if (m >= 1000000) {
                m /= 10;
                ++e;
            }
            if (v < 0)
                *out++ = '-';
            return detail::layOut(out, m, e);
        }
    }
    return std::to_chars(out, out + maxRealChars, v, std::chars_format::general, 6).ptr;
}

inline void appendInt(QByteArray &out, int v)
{
    char buf[maxIntChars];
    out.append(buf, int(putInt(buf, v) - buf));
}

inline void appendReal(QByteArray &out, double v)
{
    char buf[realRoom];
    out.append(buf, int(putReal(buf, v) - buf));
}

// The bytes putPairs may touch for a spectrum of n points.
constexpr qint64 pairsRoom(qint64 n)
{
    return n * 2 * (1 + maxRealChars) + realRoom;
}

// " E v" for every point of s, the value taken from values at the same index (0 where it has
// fewer points).
inline char *putPairs(char *out, const Spectrum &s, const Spectrum &values)
{
    const int n = s.points.size();
    const int m = values.points.size();
    const QPointF *p = s.points.constData();
    const QPointF *q = values.points.constData();
    for (int i = 0; i < n; ++i) {
        *out++ = ' ';
        out = putReal(out, p[i].x());
        *out++ = ' ';
        out = putReal(out, i < m ? q[i].y() : 0.0);
    }
    return out;
}

// A piece of memory that lines are written into on a pool thread and that the file is written
// from on the main thread, which reads only the lines handed over to it.
struct TextChunk
{
    explicit TextChunk(int capacity)
        : bytes(new char[size_t(capacity)])
        , capacity(capacity)
    {
    }
    const std::unique_ptr<char[]> bytes;
    const int capacity;
};

// The chunks of one export: a chunk comes back once the last line in it was written (its last
// holder let go), and is taken again, so memory stays flat and no page is faulted in anew.
class TextChunks : public std::enable_shared_from_this<TextChunks>
{
public:
    static constexpr int chunkSize = 1 << 20;

    // A chunk of at least `room` bytes (any thread).
    std::shared_ptr<TextChunk> take(int room)
    {
        std::unique_ptr<TextChunk> chunk;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            for (auto it = spare.begin(); it != spare.end(); ++it) {
                if ((*it)->capacity >= room) {
                    chunk = std::move(*it);
                    spare.erase(it);
                    break;
                }
            }
        }
        if (!chunk)
            chunk = std::make_unique<TextChunk>(room > chunkSize ? room : chunkSize);
        return std::shared_ptr<TextChunk>(chunk.release(), [chunks = shared_from_this()](TextChunk *c) {
            const std::lock_guard<std::mutex> lock(chunks->mutex);
            chunks->spare.emplace_back(c);
        });
    }

private:
    std::mutex mutex;
    std::vector<std::unique_ptr<TextChunk>> spare;
};

// The line being written on one pool thread, after the earlier lines in that thread's chunk: a
// line that does not fit moves to a new chunk, the earlier ones stay where they are.
class Line
{
public:
    explicit Line(std::shared_ptr<TextChunks> chunks) : chunks(std::move(chunks)) {}

    // The next line starts empty.
    void begin()
    {
        start += length;
        length = 0;
    }
    // Where the next n bytes of the line go; wrote() says where they ended.
    char *room(qint64 n)
    {
        if (!chunk || chunk->capacity - start - length < n) {
            std::shared_ptr<TextChunk> next = chunks->take(int(length + n));
            if (length > 0)
                std::memcpy(next->bytes.get(), chunk->bytes.get() + start, size_t(length));
            chunk = std::move(next);
            start = 0;
        }
        return chunk->bytes.get() + start + length;
    }
    void wrote(const char *end) { length = int(end - (chunk->bytes.get() + start)); }

    // The line written: its chunk, where it starts there and its size.
    std::shared_ptr<const TextChunk> where() const { return chunk; }
    int offset() const { return start; }
    int size() const { return length; }

private:
    std::shared_ptr<TextChunks> chunks;
    std::shared_ptr<TextChunk> chunk;
    int start = 0;
    int length = 0;
};

// The seven header lines of a spectra file over the region ac, the first one formatLine:
// the ranges with their block counts, the image size, the half sizes and the steps.
inline QByteArray headerText(const char *formatLine, const AnalyzeCond &ac)
{
    const auto pair = [](QByteArray &out, const char *key, int a, int b) {
        out.append(key);
        appendInt(out, a);
        out.append(' ');
        appendInt(out, b);
    };
    const int nx = (ac.x1 - ac.x0 - ac.bx - 1) / ac.dx + 1;
    const int ny = (ac.y1 - ac.y0 - ac.by - 1) / ac.dy + 1;
    QByteArray header;
    header.append(formatLine).append('\n');
    pair(header, "# X-Range (x0, x1), steps : ", ac.x0, ac.x1);
    header.append(' ');
    appendInt(header, nx);
    header.append('\n');
    pair(header, "# Y-Range (y0, y1), steps : ", ac.y0, ac.y1);
    header.append(' ');
    appendInt(header, ny);
    header.append('\n');
    pair(header, "# Full Width, Height      : ", ac.W, ac.H);
    header.append('\n');
    pair(header, "# Bin Half Width, Height  : ", ac.bx, ac.by);
    header.append('\n');
    pair(header, "# Step dX, dY             : ", ac.dx, ac.dy);
    header.append('\n');
    header.append("# End of Header\n");
    return header;
}

// One block's line, begun anew: "cx cy", " shift" when there is one, the pairs of s (values
// from `values`) and the end of the line.
inline void putBlockLine(Line &line, int cx, int cy, const double *shift, const Spectrum &s, const Spectrum &values)
{
    line.begin();
    char *p = line.room(2 * maxIntChars + 1);
    p = putInt(p, cx);
    *p++ = ' ';
    line.wrote(putInt(p, cy));
    p = line.room(1 + maxRealChars + pairsRoom(s.points.size()));
    if (shift) {
        *p++ = ' ';
        p = putReal(p, *shift);
    }
    p = putPairs(p, s, values);
    *p++ = '\n';
    line.wrote(p);
}

} // namespace SpectraText

#endif
