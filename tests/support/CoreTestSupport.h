#ifndef SORBENTINE_CORETESTSUPPORT_H
#define SORBENTINE_CORETESTSUPPORT_H

#include <QtGlobal>

// For the tests of the core library, which run without a display: the program's defaults and
// its built-in resources (edge table, Victoreen table), once, with settings in the test location.
void initCoreTestGlobals();

// Relative closeness for floating point checks.
inline bool nearlyEqual(double a, double b, double rel = 1e-9)
{
    return qAbs(a - b) <= rel * qMax(1.0, qAbs(b));
}

#endif
