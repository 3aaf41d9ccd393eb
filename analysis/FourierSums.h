#ifndef SORBENTINE_FOURIERSUMS_H
#define SORBENTINE_FOURIERSUMS_H

// The Fourier diagnostic's arithmetic: what one bin gives (its intensity in the first image
// and the magnitudes of the Fourier transform of its raw spectrum) and the sums over the bins
// from which each component's correlation with the intensity follows.

#include <QString>

#include <vector>

class FFTHelper;
class Spectrum;

// One bin: g its value in the first image, h the N magnitudes of its spectrum's transform.
struct FourierRecord
{
    double g = 0;
    std::vector<double> h;
};

// The magnitudes of raw's transform into r.h, through fft (of size N, the thread's own).
void fourierMagnitudes(FFTHelper &fft, const Spectrum &raw, int N, FourierRecord &r);

// Σg², and per component i Σg·hᵢ and Σhᵢ², added bin by bin in the order given (the region's,
// so the sums are the same for any number of threads).
class FourierSums
{
public:
    explicit FourierSums(int components);
    void add(const FourierRecord &r);
    int components() const { return int(Sgh.size()); }
    // Component i's line items: Σg², Σhᵢ², Σg·hᵢ and Σg·hᵢ / √|Σg²·Σhᵢ²|.
    double sgg() const { return Sgg; }
    double shh(int i) const { return Shh[size_t(i)]; }
    double sgh(int i) const { return Sgh[size_t(i)]; }
    double correlation(int i) const;

private:
    double Sgg = 0;
    std::vector<double> Sgh, Shh;
};

#endif
