/*
 * Computes forward and backward discrete Fourier transforms through FFTW on buffers the helper
 * owns. setSize() must come first, since it builds the arrays and the two plans bound to them.
 * Each transform call then copies its input into the plan's input array and executes, leaving the
 * result in the matching output array. A size of 0 marks a helper without buffers, on which the
 * transforms do nothing.
 */
#include "spectrum/FFTHelper.h"

#include "spectrum/Spectrum.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <mutex>

namespace {

// FFTW's planner keeps global state: only fftw_execute may run concurrently, so every plan
// creation and destruction in the process goes through this lock.
std::mutex &plannerMutex()
{
    static std::mutex m;
    return m;
}

fftw_complex *newComplexArray(int size)
{
    auto *p = static_cast<fftw_complex *>(fftw_malloc(sizeof(fftw_complex) * size_t(size)));
    if (p)
        std::memset(p, 0, sizeof(fftw_complex) * size_t(size));
    return p;
}

} // namespace

FFTHelper::~FFTHelper()
{
    freeBuffers();
}

void FFTHelper::setSize(int size)
{
    // The same size keeps buffers and their contents. A failed call leaves n at 0, so asking for
    // that size again retries.
    if (size == n)
        return;
    freeBuffers();
    // An empty curve has no transform: no buffers, no plans.
    if (size <= 0)
        return;
    forwardIn = newComplexArray(size);
    forwardOut = newComplexArray(size);
    backwardIn = newComplexArray(size);
    backwardOut = newComplexArray(size);
    if (!forwardIn || !forwardOut || !backwardIn || !backwardOut) {
        freeBuffers();
        return;
    }
    magnitudes = new double[size]();
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        forwardPlan = fftw_plan_dft_1d(size, forwardIn, forwardOut, FFTW_FORWARD, FFTW_ESTIMATE);
        backwardPlan = fftw_plan_dft_1d(size, backwardIn, backwardOut, FFTW_BACKWARD, FFTW_ESTIMATE);
    }
    // Set before the plan check because freeBuffers() puts n back to 0, so a nonzero n means that
    // both plans exist.
    n = size;
    if (!forwardPlan || !backwardPlan)
        freeBuffers();
}

void FFTHelper::forwardFromSpectrum(const Spectrum &s)
{
    if (n == 0)
        return;
    const int count = s.points.size();
    for (int i = 0; i < n; i++) {
        // Curve and transform lengths may differ: with n = 8 and 5 points, entries 5 to 7 are
        // zero; points past n are dropped.
        forwardIn[i][0] = (i < count) ? s.points.at(i).y() : 0.0;
        forwardIn[i][1] = 0.0;
    }
    fftw_execute(forwardPlan);
}

void FFTHelper::forwardFromArray(const double *v)
{
    if (n == 0 || !v)
        return;
    for (int i = 0; i < n; i++) {
        forwardIn[i][0] = v[i];
        forwardIn[i][1] = 0.0;
    }
    fftw_execute(forwardPlan);
}

const double *FFTHelper::magnitude()
{
    if (n == 0)
        return nullptr;
    for (int k = 0; k < n; k++)
        magnitudes[k] = std::sqrt(forwardOut[k][0] * forwardOut[k][0] + forwardOut[k][1] * forwardOut[k][1]);
    // The array stays owned here and is overwritten by the next call; a size change frees it.
    return magnitudes;
}

void FFTHelper::backwardFromComplex(const fftw_complex *v)
{
    if (n == 0 || !v)
        return;
    for (int i = 0; i < n; i++) {
        backwardIn[i][0] = v[i][0];
        backwardIn[i][1] = v[i][1];
    }
    // Nothing divides by n, so a forward result passed back through here returns n times the
    // original values.
    fftw_execute(backwardPlan);
}

void FFTHelper::freeBuffers()
{
    if (forwardPlan || backwardPlan) {
        std::lock_guard<std::mutex> lock(plannerMutex());
        if (forwardPlan)
            fftw_destroy_plan(forwardPlan);
        if (backwardPlan)
            fftw_destroy_plan(backwardPlan);
    }
    forwardPlan = nullptr;
    backwardPlan = nullptr;
    for (fftw_complex *p : {forwardIn, forwardOut, backwardIn, backwardOut}) {
        if (p)
            fftw_free(p);
    }
    forwardIn = forwardOut = backwardIn = backwardOut = nullptr;
    delete[] magnitudes;
    magnitudes = nullptr;
    n = 0;
}
