#ifndef SORBENTINE_RESIDUALKERNEL_H
#define SORBENTINE_RESIDUALKERNEL_H

// The residual-absorption arithmetic: a bin's edge jump at one energy and the absorption left
// below the edge once a multiple of the jump is taken away, and the ratio map made from the
// maps of both.

class MapData;
class XafsSpectrum;

struct ResidualRecord
{
    double jump = 0; // post(E) − pre(E)
    double rest = 0; // pre(E) − factor · jump
};

// The two values of a normalised bin spectrum, its base lines read at E (eV, as entered).
ResidualRecord residualAt(const XafsSpectrum &s, double E, double factor);

// ratio := (r − m) / (d + (r − m)) per pixel of rest's size, r from rest, d from dmut (0 where
// dmut has no such pixel or no values), m the smallest value of rest over its whole size (the
// pixels outside its region hold 0). A zero denominator leaves a value that is not finite: the
// map keeps it. Nothing is written while rest has no values.
void fillRatioMap(const MapData &dmut, const MapData &rest, MapData &ratio);

#endif
