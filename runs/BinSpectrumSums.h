#ifndef SORBENTINE_BINSPECTRUMSUMS_H
#define SORBENTINE_BINSPECTRUMSUMS_H

// The box sums that the bin spectra of a run of bins along one row read, gathered image by
// image: each image's pixels of the run are read together, in storage order, instead of one
// pixel of every image for each bin in turn. A pool thread gathers them for a few bins at a
// time and builds each bin's spectrum from them; the sums are those BinSpectrumSource::at takes
// (TiffData::boxSum, or for one-pixel bins the same 0 + pixel read along the stored row), so
// the spectra are the same to the bit.

#include "runs/BinSpectrumSource.h"

#include <vector>

struct BinSums
{
    int images = 0; // I1 images
    int count = 0;  // bins of the run
    std::vector<double> energy; // per image
    std::vector<double> dark; // per bin: the dark image's box sum, 0 without a dark image
    std::vector<double> i1;   // [bin * images + image]: the I1 box sums
    std::vector<double> i0;   // [bin * images + image]: the I0 stack at the image's energy,
                              // filled only when the spectrum reads it (UseI0, no total I0)
    std::vector<double> i0Images; // [bin * plan's images + slot]: with an I0 plan, the box sums
                                  // of the I0 images it reads
};

// What the I0 values of every bin read, found once for a run: for each I1 image the I0 images
// that stackValue interpolates between at its energy, and the I0 images any of them reads.
struct I0Plan
{
    std::vector<StackSpan> spans; // per I1 image
    std::vector<int> images;      // I0 stack indices read, rising
    std::vector<int> slot;        // per I0 image: its place in images, or -1
};
I0Plan planI0(const BinSpectrumSource &source);

// Fills `sums` for the `count` bins centred on (x0 + k·dx, y), k = 0 … count − 1. With a plan
// of the source, every I0 image's box sum is taken once for each bin and the I0 values are
// interpolated from those: the same values as stackValue's.
void gatherBinSums(const BinSpectrumSource &source, int x0, int dx, int count, int y, int bx, int by,
                   BinSums &sums, const I0Plan *plan = nullptr);

// The bin spectrum of bin k of a gathered run, centred on (x, y): what source.at(x, y, bx, by)
// gives. Defined by each build with its own formula.
Spectrum binSpectrumFromSums(const BinSpectrumSource &source, const BinSums &sums, int k, int x, int y, int bx,
                             int by);

// Clears the upper parts of this thread's vector registers, which the C library's wide string
// functions leave set and which slow every scalar SSE instruction after them (see
// BinSpectrumSums.cpp). Called before each step of a bin: its spectrum, its normalisation, its
// fit. Changes no value.
void clearUpperVectorRegisters();

#endif
