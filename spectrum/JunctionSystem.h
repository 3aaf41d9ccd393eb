#ifndef SORBENTINE_JUNCTIONSYSTEM_H
#define SORBENTINE_JUNCTIONSYSTEM_H

#include "spectrum/MatrixUtil.h"

// The 4 × 4 system of a cubic junction a3·E³ + a2·E² + a1·E + a0 between two base lines.
namespace junction {

// Solves the system into (a3, a2, a1, a0); false, with one debug line naming the failed step,
// when a step fails.
bool solveCubic(FixedSystem<4> &sys, double coef[4]);

// Row i of the system: the slope condition 3x²·a3 + 2x·a2 + a1 = v.
void slopeRow(FixedSystem<4> &sys, int i, double x, double v);

// Row i of the system: the value condition x³·a3 + x²·a2 + x·a1 + a0 = v.
void valueRow(FixedSystem<4> &sys, int i, double x, double v);

} // namespace junction

#endif
