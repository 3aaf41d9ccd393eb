#ifndef SORBENTINE_SUGGESTELM_H
#define SORBENTINE_SUGGESTELM_H

#include <QMetaType>

// Edge-search conditions taken from the suggestion fields: while `use` is set, the window
// [E0 + preEnd, E0 + postStart] bounds the edge search and the two offsets place the ends of the
// base-line fits relative to the edge.
struct SuggestElm {
    bool use = false;
    qint32 Z = 29;
    qint32 edge = 0; // 0 to 3 for K, LI, LII, LIII
    double E0 = 8984.36029; // eV
    double preEnd = -20.0; // eV, relative to E0 or to the edge
    double postStart = 20.0; // eV, relative to E0 or to the edge
    double thJumpSigma = 1.0; // jump threshold in units of the base lines' rms
};

// Sorbentine's conditions; the earlier builds carry one suggested edge energy in their place
// and register no type of this name.
Q_DECLARE_METATYPE(SuggestElm)

#endif
