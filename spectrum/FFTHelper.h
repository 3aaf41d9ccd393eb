#ifndef SORBENTINE_FFTHELPER_H
#define SORBENTINE_FFTHELPER_H

#include <fftw3.h>

class Spectrum;

// One-dimensional complex DFT of a curve's values (FFTW, unnormalised): a forward transform
// whose magnitudes the spectrum view and the Fourier diagnostic show, and a backward one.
// Buffers and plans exist only for a size > 0 and are replaced when the size changes.
class FFTHelper
{
public:
    FFTHelper() = default;
    ~FFTHelper();
    FFTHelper(const FFTHelper &) = delete;
    FFTHelper &operator=(const FFTHelper &) = delete;

    int n = 0;
    fftw_complex *forwardIn = nullptr;
    fftw_complex *forwardOut = nullptr;
    fftw_complex *backwardIn = nullptr;
    fftw_complex *backwardOut = nullptr;
    fftw_plan forwardPlan = nullptr;
    fftw_plan backwardPlan = nullptr;
    double *magnitudes = nullptr;

    void setSize(int size);
    void forwardFromSpectrum(const Spectrum &s);
    void forwardFromArray(const double *v);
    // |forwardOut[k]| for k < n; null without buffers.
    const double *magnitude();
    void backwardFromComplex(const fftw_complex *v);
    void freeBuffers();
};

#endif
