#ifndef SORBENTINE_STEPSTACKKIT_H
#define SORBENTINE_STEPSTACKKIT_H

// Shared by the tests of SorbentineC and SorbentineD: a stack whose every pixel has one
// absorption edge with a single white-line point, built so that the edge search, both base
// lines and the refined edge come out by hand.
//
// One image per eV from 8950 to 9110 eV, 3 x 2 pixels, every pixel the same: 1000 below
// 9000 eV, 10 at 9000 eV and 100 above. A one-pixel bin without I0 gives μ = ln(1 / pixel):
//   below the edge   μ = −ln 1000 = lo
//   at 9000 eV       μ = −ln 10   = lo + 2Δ
//   above the edge   μ = −ln 100  = lo + Δ,   Δ = ln 10.
// The running mean over five points (two on each side) rises by 0.4Δ from 8997 to 8998 eV and
// by 0.2Δ at every later step up to 9002 eV, so the first edge guess of a search that sees the
// step is 8997 eV. With Victoreen lines fitted on the flat stretches (to 8987 eV and from
// 9007 or 9097 eV), pre = lo and post = lo + Δ; the midpoint lo + Δ/2 is crossed between the
// smoothed values at 8997 (lo) and 8999 eV (lo + 0.6Δ) by the largest rise (0.6Δ), against 0.4Δ
// around 8999 eV: the refined edge is 8998 eV and the jump Δ.

#include "mainwindow/BodyTestKit.h"

#include <QString>
#include <QStringList>

#include <cmath>

namespace StepStackKit {

constexpr int firstEV = 8950;
constexpr int lastEV = 9110;
constexpr int stackW = 3;
constexpr int stackH = 2;
constexpr double refinedEdge = 8998;
const double lowMu = -std::log(1000.0);
const double jump = std::log(10.0);

inline int pixelAt(int eV)
{
    return eV < 9000 ? 1000 : eV == 9000 ? 10 : 100;
}

inline bool writeStepStack(const QString &dir, QStringList &files)
{
    for (int e = firstEV; e <= lastEV; ++e) {
        files << BodyTestKit::energyFileName(dir, QStringLiteral("step"), e);
        if (!BodyTestKit::writeImage(files.last(), stackW, stackH, [e](int, int) { return pixelAt(e); }))
            return false;
    }
    return true;
}

} // namespace StepStackKit

#endif
