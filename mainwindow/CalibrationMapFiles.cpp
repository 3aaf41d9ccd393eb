// Energy-shift map files (".emp"): a text header with the standard edge, the crystal spacing and
// the geometry, then one Bragg-angle offset per image pixel.
#include "mainwindow/Calibration.h"

#include "app/InputFile.h"
#include "app/LineReader.h"
#include "app/Log.h"
#include "app/SafeWrite.h"
#include "app/TextUtils.h"
#include "panels/Analyzer.h"
#include "panels/CalibCtrl.h"
#include "spectrum/Constants.h"
#include "widgets/Analyzed2DRes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRectF>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {

// Every key is its name blank-filled to 24 characters, then ": ".
QString key(const char *name)
{
    return padRight(QString::fromLatin1(name), 24) + QStringLiteral(": ");
}

const QString magic = QStringLiteral("###Sorbentine::SRBT");
const QString shortMagic = QStringLiteral("###SRBT");
const QString separator = QStringLiteral("##-----------------");

// The largest image the readers accept: a header declaring more is forged, and adopting it
// would allocate the map and read (or report missing) that many values.
constexpr qint64 maxMapPixels = qint64(1) << 28;

// Bragg angle of energy E (eV) on spacing d (Å), degrees; −1 where no angle diffracts E.
double braggAngle(double E, double d)
{
    const double s = hc / E / (2 * d);
    if (std::fabs(s) > 1)
        return -1;
    return std::asin(s) * 180 / pi;
}

// The energy that diffracts at theta degrees: E(θ) = hc / (2 d sin θ).
double braggEnergy(double theta, double d)
{
    return hc / (2 * d * std::sin(theta * pi / 180));
}

// No X-ray energy comes near 1 MeV: a larger shift (from an angle beyond the double range, or
// one so near a multiple of 180° that the energy runs off) is no shift, and the arithmetic that
// later takes it in overflows.
constexpr double maxShiftEV = 1e6;

// The largest map adopted from a file while no image fixes the size.
constexpr int maxUnfixedSide = 8192;

// The next line of the header, or false at its end or at a line too long to read.
bool headerLine(QTextStream &in, QString &line)
{
    if (in.atEnd())
        return false;
    if (readCappedLine(in, line))
        return true;
    qDebug().noquote() << QStringLiteral("A header line of more than %1 characters").arg(maxLineLength);
    return false;
}

// True when no line from the stream's position on is too long to read; the position stays.
bool linesWithinCap(QTextStream &in)
{
    const qint64 at = in.pos();
    QString line;
    bool ok = true;
    while (ok && !in.atEnd()) {
        ok = readCappedLine(in, line);
        if (line.isNull())
            break; // the end, which atEnd() may not see (LineReader.h)
    }
    in.seek(at);
    return ok;
}

// The number of lines up to and with the separator that ends the header (read whole before);
// the position stays.
qint64 headerLineCount(QTextStream &in)
{
    const qint64 at = in.pos();
    in.seek(0);
    qint64 n = 0;
    QString line;
    while (!in.atEnd() && readCappedLine(in, line) && !line.isNull()) {
        ++n;
        if (n > 1 && line.startsWith(separator))
            break;
    }
    in.seek(at);
    return n;
}

} // namespace

void Calibration::saveMap(const QString &fname, const Analyzed2DRes &map) const
{
    const QString path = withDefaultSuffix(fname, QStringLiteral("emp"));
    // Written whole or not at all: an old map survives a write that fails part way.
    SafeWrite f(path);
    if (!f.open(QIODevice::Text)) {
        logFailure() << "Can not open" << fname;
        return;
    }
    const double Estd = stdSpectrum.edge;
    const double d = panel.crystalSpacing();
    const AnalyzeCond &c = cond;
    const QSize image = hooks.imageSize();

    QTextStream out(&f.device());
    out << magic << "\n";
    out << key("Record Date") << QDateTime::currentDateTime().toString(QStringLiteral("yy/MM/dd hh:mm:ss.zzz")) << "\n";
    out << key("Std Edge Energy [eV]") << Estd << "\n";
    out << key("Spacing [nm]") << d << "\n";
    out << key("Width [pix]") << c.W << "\n";
    out << key("Height [pix]") << c.H << "\n";
    out << key("Bin Half Width [pix]") << c.bx << "\n";
    out << key("Bin Half Height [pix]") << c.by << "\n";
    out << key("Area X0") << c.x0 << "\n";
    out << key("Area X1") << c.x1 << "\n";
    out << key("Area Y0") << c.y0 << "\n";
    out << key("Area Y1") << c.y1 << "\n";
    out << key("Std File Name") << panel.standardFileName() << "\n";
    const int Hm = map.cond.H, Wm = map.cond.W;
    out << key("Map Height") << Hm << "\n";
    for (int i = 0; i < Hm; ++i)
        out << key("Map Width") << i << " " << Wm << "\n";
    out << separator << "\n";

    logWithTime(QStringLiteral("EMap Write Start : "));
    const double thetaStd = braggAngle(Estd, d);
    for (int i = 0; i < image.height(); ++i) {
        for (int j = 0; j < image.width(); ++j) {
            const bool inside = map.data && j < Wm && i < Hm;
            const double v = inside ? map.valueAt(j, i) : 0.0;
            out << QStringLiteral("%1 ").arg(braggAngle(Estd - v, d) - thetaStd);
        }
        out << "\n";
    }
    out.flush();
    if (!f.commit()) {
        reportWriteFailure(path, f.errorString());
        return;
    }
    logWithTime(QStringLiteral("EMap Write End   : "));
}

EMPHeader Calibration::readHeader(QTextStream &in)
{
    EMPHeader h;
    QString first;
    headerLine(in, first);
    if (!first.startsWith(shortMagic) && !first.startsWith(magic)) {
        qDebug() << "Not a emp file.";
        return h;
    }

    enum Field { StdEdge, Spacing, Width, Height, BinW, BinH, X0, X1, Y0, Y1 };
    struct Key
    {
        QString text;
        Field field;
    };
    static const Key keys[] = {
        {key("Std Edge Energy [eV]"), StdEdge},
        {key("Spacing [nm]"), Spacing},
        {key("Width [pix]"), Width},
        {key("Height [pix]"), Height},
        {key("Bin Half Width [pix]"), BinW},
        {key("Bin Half Height [pix]"), BinH},
        {key("Area X0"), X0},
        {key("Area X1"), X1},
        {key("Area Y0"), Y0},
        {key("Area Y1"), Y1},
    };
    bool seenW = false, seenH = false, seenE = false, seenD = false;
    QString line;
    while (headerLine(in, line)) {
        if (line.startsWith(separator)) {
            h.valid = seenW && seenH && seenE && seenD;
            return h;
        }
        for (const Key &k : keys) {
            if (!line.startsWith(k.text))
                continue;
            // A key with nothing after it reads as 0, as any value that is no number.
            const QStringList items = splitAfterPrefix(line, k.text);
            const QString item = items.isEmpty() ? QString() : items.first();
            switch (k.field) {
            case StdEdge:
                h.stdEdgeEnergy = item.toDouble();
                seenE = true;
                break;
            case Spacing:
                h.spacing = item.toDouble();
                seenD = true;
                break;
            case Width:
                h.W = item.toInt();
                seenW = true;
                break;
            case Height:
                h.H = item.toInt();
                seenH = true;
                break;
            case BinW:
                h.bx = item.toInt();
                break;
            case BinH:
                h.by = item.toInt();
                break;
            case X0:
                h.x0 = item.toInt();
                break;
            case X1:
                h.x1 = item.toInt();
                break;
            case Y0:
                h.y0 = item.toInt();
                break;
            case Y1:
                h.y1 = item.toInt();
                break;
            }
            break;
        }
    }
    return h;
}

void Calibration::loadMap(const QString &fname, Analyzed2DRes &map, EMPHeader &empH)
{
    // The energy-shift map is read by the passes: whoever loads into it stops the pass first.
    if (&map == &shift)
        hooks.stopPassBeforeDataChange();
    QFile f(fname);
    QString why;
    if (!openInputFile(f, QIODevice::Text, &why)) {
        if (!refusedAsNotRegular(fname, why))
            logFailure() << "Can not open" << fname << ":" << qUtf8Printable(why);
        return;
    }
    QTextStream in(&f);
    empH = readHeader(in);
    // A spacing of 0 (or one that is no number) would turn every angle into an infinite energy;
    // a size that no image can have would be allocated and read value by value.
    if (empH.valid) {
        const qint64 pixels = qint64(empH.W) * empH.H;
        const bool spacingOk = std::isfinite(empH.spacing) && empH.spacing > 0;
        const bool sizeOk = empH.W > 0 && empH.H > 0 && pixels <= maxMapPixels;
        empH.valid = spacingOk && sizeOk && std::isfinite(empH.stdEdgeEnergy);
    }
    const double d = empH.spacing;
    const double entered = panel.edgeEnergy();
    const double g = entered > 0 ? entered : empH.stdEdgeEnergy;
    const double thetaStd = braggAngle(g, d);
    // What a value that is missing or gives no shift reads as: the shift of an offset of 0. A
    // spacing and edge for which even that is no shift leave nothing to read.
    const double zeroOffset = g - braggEnergy(thetaStd, d);
    if (empH.valid)
        empH.valid = std::fabs(zeroOffset) <= maxShiftEV;
    if (!empH.valid) {
        logFailure() << "Invalid Energy Map Data File : " << fname;
        return;
    }
    const QSize image = hooks.imageSize();
    const int imgW = image.width(), imgH = image.height();
    const bool adopt = empH.H != imgH || empH.W != imgW;
    if (adopt) {
        if (imgW >= 0 || imgH >= 0) {
            logFailure().noquote() << QStringLiteral(
                                          "Loading Energy Map size : %1 x %2 : is not matched to the current "
                                          "image size : %3 x %4 : %5")
                                          .arg(empH.W)
                                          .arg(empH.H)
                                          .arg(imgW)
                                          .arg(imgH)
                                          .arg(QFileInfo(fname).absoluteFilePath());
            empH.valid = false;
            return;
        }
        if (qint64(empH.W) * empH.H > qint64(maxUnfixedSide) * maxUnfixedSide) {
            logFailure(
                QCoreApplication::translate("Body",
                                            "Energy map size %1 x %2 is larger than %3 x %3 and no "
                                            "image fixes the size, file refused : %4")
                    .arg(QString::number(empH.W), QString::number(empH.H), QString::number(maxUnfixedSide), fname));
            empH.valid = false;
            return;
        }
    }
    // Before anything changes: a line too long to read refuses the whole file.
    if (!linesWithinCap(in)) {
        logFailure().noquote() << longLineMessage(fname);
        qDebug() << "Invalid Energy Map Data File : " << fname;
        empH.valid = false;
        return;
    }
    if (adopt)
        hooks.adoptImageSize(QSize(empH.W, empH.H));

    logWithTime(QStringLiteral("Start Reading EMP file "));
    const int W = empH.W, H = empH.H;
    const int bx = boundedHalfSize(qint64(empH.bx), W), by = boundedHalfSize(qint64(empH.by), H);
    const QRectF area(empH.x0, empH.y0, double(empH.x1) - empH.x0, double(empH.y1) - empH.y0);
    cond.init(W, H, bx, by, boundedArea(area, W, H, bx, by), -1, -1);
    map.resetToRegion(cond);
    if (&map == &shift)
        madeFrom.reset(); // no stack of the window made it

    // Numbers separated by white space, taken line by line (every line is within the cap).
    const qint64 total = qint64(W) * H;
    const QString path = QFileInfo(fname).absoluteFilePath();
    // A value that is not finite, or whose shift is beyond any energy, reads as an offset of 0.
    SkippedLines skipped;
    qint64 lineNo = headerLineCount(in);
    qint64 i = 0;
    QString line;
    while (i < total && !in.atEnd()) {
        readCappedLine(in, line);
        if (line.isNull())
            break;
        ++lineNo;
        const QChar *c = line.constData();
        const int n = line.size();
        for (int k = 0; k < n && i < total;) {
            while (k < n && c[k].isSpace())
                ++k;
            if (k >= n)
                break;
            int e = k;
            while (e < n && !c[e].isSpace())
                ++e;
            const double dTheta = line.midRef(k, e - k).toDouble();
            double v = g - braggEnergy(dTheta + thetaStd, d);
            if (!std::isfinite(dTheta) || !(std::fabs(v) <= maxShiftEV)) {
                skipped.add(lineNo);
                v = zeroOffset;
            }
            map.setData(int(i % W), int(i / W), 0, 0, v);
            ++i;
            k = e;
        }
    }
    skipped.report(
        QCoreApplication::translate("Body", "value(s) that give no finite energy shift, read as an offset of 0"),
        path);
    // Missing values read as an offset of 0; the first is set as any value (it may become an
    // extreme), the rest take the same value at once.
    if (i < total) {
        logFailure().noquote() << QStringLiteral("run out! %1 values missing : %2").arg(total - i).arg(path);
        for (qint64 k = i; k < total; ++k)
            map.setData(int(k % W), int(k / W), 0, 0, zeroOffset);
    }
    f.close();
    map.genImg();
    hooks.updateView();
    logWithTime(QStringLiteral("End Reading EMP file   "));
}
