#ifndef SORBENTINE_MAPRUNSETTINGS_H
#define SORBENTINE_MAPRUNSETTINGS_H

// What the 2D runs (the LCF / MLCF run and the element run) take of the analysis panel as they
// start, as values, and the maps they fill, as the maps' values: the panel hands these over
// (panels/Analyzer.h), the runs read only them.

#include "analysis/ConstrainedFit.h"

#include <QStringList>
#include <QVector>

class MapData;

// The 2D best-subset run fits every subset of at most this many used references.
constexpr int lcfBestSubsetMaxReferences = 6;
// The maps of every element row, in kind order (panels/ElemCtrl.h names them).
constexpr int elementMapKinds = 7;

// What the 2D LCF run reads of the panel when it starts: MLCF and the fitting range as
// entered (eV).
struct LCFSettings
{
    bool mlcf = false;
    double fitStart = 0;
    double fitEnd = 0;
    LCFConstraint constraint = LCFConstraint::None;
    bool bestSubset = false; // every subset fitted at each bin, the best kept
};

// The maps the 2D LCF run fills, as their values: every reference row's (amounts, fractions;
// `kinds` of them) with the row's Use box and name, in row order, and the panel's residual,
// squared R-factor, reduced χ² and best-subset maps.
struct LCFRunMaps
{
    QVector<QVector<MapData *>> rows;
    QVector<char> used; // the row takes part in fits
    QStringList names;
    int kinds = 2; // maps of every row a run fills
    MapData *residual = nullptr;
    MapData *rFactor = nullptr;
    MapData *chi2 = nullptr;
    MapData *subset = nullptr;
};

// What the 2D element run reads of the rows besides their conditions: their Use boxes and
// standard ratios in row order, and the main target's row (0 without a main-target group).
struct ElemsRunRows
{
    QVector<char> used;
    QVector<double> stdRatios;
    int mainTarget = 0;
};

// The maps the 2D element run fills, as their values: every element row's, elementMapKinds of
// them in kind order, in row order, and the two correlation maps.
struct ElemsRunMaps
{
    QVector<QVector<MapData *>> rows;
    MapData *correlation = nullptr;
    MapData *correlationThreshold = nullptr;
};

#endif
