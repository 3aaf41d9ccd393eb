// Per-pixel spectra export: the file of every block's spectrum over the analysed region, in
// the raw XAFS and raw forms, and the header and block walk that the normalised form shares.
#include "mainwindow/Body.h"

#include "app/Log.h"
#include "mainwindow/BodySpectraText.h"

#include <QDebug>
#include <QFile>

using namespace SpectraText;

namespace {
// Percent of the region's rows done once cy starts a row; a region of no height is done.
double rowProgress(const AnalyzeCond &ac)
{
    return ac.y1 != ac.y0 ? double(ac.cy - ac.y0) / (ac.y1 - ac.y0) * 100 : 100;
}

void appendHeaderLine(QByteArray &out, const char *key, int a, int b)
{
    out.append(key);
    appendInt(out, a);
    out.append(' ');
    appendInt(out, b);
}

// The buffer goes to the file once it is this large, so memory stays flat for any region.
constexpr int flushAt = 1 << 20;

bool flushTo(QFile &f, QByteArray &buf)
{
    const bool ok = f.write(buf) == buf.size();
    buf.clear();
    return ok;
}

struct RawXafsBlock : Body::SpectraBlockWriter
{
    void append(Body &b, const AnalyzeCond &ac, QByteArray &line) override
    {
        line.append(' ');
        appendReal(line, b.energyShiftAt(ac.cx, ac.cy));
        const Spectrum s = b.binSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by);
        appendPairs(line, s, s);
    }
};

struct RawBlock : Body::SpectraBlockWriter
{
    void append(Body &b, const AnalyzeCond &ac, QByteArray &line) override
    {
        const Spectrum s = b.rawBinSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by);
        appendPairs(line, s, s);
    }
};
} // namespace

bool Body::saveEachSpectrumWith(const QString &fname, const char *formatLine, SpectraBlockWriter &block)
{
    AnalyzeCond ac;
    if (!fillAnalyzeCond(ac))
        return false;
    const QString file = withDefaultSuffix(fname, QStringLiteral("dat"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
        logFailure().noquote() << "Can't open" << file;
        return false;
    }
    const int nx = (ac.x1 - ac.x0 - ac.bx - 1) / ac.dx + 1;
    const int ny = (ac.y1 - ac.y0 - ac.by - 1) / ac.dy + 1;
    QByteArray buf;
    buf.reserve(flushAt + (1 << 16));
    buf.append(formatLine).append('\n');
    appendHeaderLine(buf, "# X-Range (x0, x1), steps : ", ac.x0, ac.x1);
    buf.append(' ');
    appendInt(buf, nx);
    buf.append('\n');
    appendHeaderLine(buf, "# Y-Range (y0, y1), steps : ", ac.y0, ac.y1);
    buf.append(' ');
    appendInt(buf, ny);
    buf.append('\n');
    appendHeaderLine(buf, "# Full Width, Height      : ", ac.W, ac.H);
    buf.append('\n');
    appendHeaderLine(buf, "# Bin Half Width, Height  : ", ac.bx, ac.by);
    buf.append('\n');
    appendHeaderLine(buf, "# Step dX, dY             : ", ac.dx, ac.dy);
    buf.append('\n');
    buf.append("# End of Header\n");

    bool ok = true;
    ac.begin();
    do {
        if (ac.newRow)
            qDebug() << "Save Xafs Spectra : Progress" << rowProgress(ac);
        appendInt(buf, ac.cx);
        buf.append(' ');
        appendInt(buf, ac.cy);
        block.append(*this, ac, buf);
        buf.append('\n');
        if (buf.size() >= flushAt)
            ok = flushTo(f, buf);
    } while (ok && ac.next());
    if (ok)
        ok = flushTo(f, buf) && f.flush();
    f.close();
    if (!ok || f.error() != QFileDevice::NoError) {
        logFailure().noquote() << "Can't write" << file << f.errorString();
        return false;
    }
    return true;
}

void Body::saveEachSpectrum(QString fname)
{
    if (SaveAsNormalizedXAFS->isChecked())
        saveEachNormalizedXafsSpectrum(fname);
    if (SaveAsRawXAFS->isChecked())
        saveEachRawXafsSpectrum(fname);
    if (SaveAsRaw->isChecked())
        saveEachRawSpectrum(fname);
}

void Body::saveEachRawXafsSpectrum(QString fname)
{
    RawXafsBlock block;
    saveEachSpectrumWith(fname, "# Sorbentine Save Raw Xafs Spectra 1.0", block);
}

void Body::saveEachRawSpectrum(QString fname)
{
    RawBlock block;
    saveEachSpectrumWith(fname, "# Sorbentine Save Raw Spectra 1.0", block);
}
