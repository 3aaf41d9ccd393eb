#ifndef SORBENTINE_CALIBTESTKIT_H
#define SORBENTINE_CALIBTESTKIT_H

// Shared by the calibration, map-file and Fourier tests: a stack whose left and right halves
// have their absorption edges at two energies, the standard spectrum of one of them, and the
// debug lines written while a piece of work runs.

#include "BodyTestKit.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cmath>

namespace CalibTestKit {

constexpr int stackW = 8;
constexpr int stackH = 4;
constexpr int firstEV = 8980;
constexpr int lastEV = 9020;
constexpr double leftEdge = 9000; // the standard's edge
constexpr double rightEdge = 9002; // 2 eV above

// μ(E) of an edge at E0: flat 0.2 below, flat 1.0 above, a tanh step of 1.5 eV between. The
// step is symmetric about E0 on the 1 eV grid, so the edge finder lands exactly on E0.
inline double mu(double E, double E0)
{
    return 0.2 + 0.4 * (1 + std::tanh((E - E0) / 1.5));
}

// One image per eV from firstEV to lastEV; pixel = 20000·exp(−μ), the left half (x < 4) with
// its edge at leftEdge, the right half at rightEdge. With the beam taken as the pixel count,
// a bin's μ is μ(E) plus a constant, so its edge is that of its half.
inline bool writeEdgeStack(const QString &dir, QStringList &files)
{
    for (int e = firstEV; e <= lastEV; ++e) {
        const QString name = BodyTestKit::energyFileName(dir, QStringLiteral("edge"), e);
        const bool ok = BodyTestKit::writeImage(name, stackW, stackH, [e](int x, int) {
            return int(std::lround(20000 * std::exp(-mu(e, x < stackW / 2 ? leftEdge : rightEdge))));
        });
        if (!ok)
            return false;
        files << name;
    }
    return true;
}

// The standard: two plain columns, μ of an edge at leftEdge on the same grid.
inline bool writeStandard(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&f);
    out.setRealNumberPrecision(10);
    for (int e = firstEV; e <= lastEV; ++e)
        out << e << " " << mu(e, leftEdge) << "\n";
    return true;
}

// Every debug line written between construction and destruction (one capture at a time).
class DebugCapture
{
public:
    DebugCapture()
    {
        lines().clear();
        previous = qInstallMessageHandler(&DebugCapture::collect);
    }
    ~DebugCapture() { qInstallMessageHandler(previous); }
    DebugCapture(const DebugCapture &) = delete;
    DebugCapture &operator=(const DebugCapture &) = delete;

    static QStringList &lines()
    {
        static QStringList all;
        return all;
    }
    QStringList startingWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &l : lines())
            if (l.startsWith(prefix))
                out << l;
        return out;
    }

private:
    static void collect(QtMsgType, const QMessageLogContext &, const QString &msg) { lines() << msg; }
    QtMessageHandler previous = nullptr;
};

// The lines of a text file.
inline QStringList fileLines(const QString &file)
{
    QStringList out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    QTextStream in(&f);
    while (!in.atEnd())
        out << in.readLine();
    return out;
}

} // namespace CalibTestKit

#endif
