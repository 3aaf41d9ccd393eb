// Gathering the box sums of a run of bins image by image, and the bin spectrum of one bin
// through them.
#include "runs/BinSpectrumSums.h"

#include "app/TextUtils.h"

namespace {
#if defined(__x86_64__) && defined(__GNUC__)
// Zeroes the upper parts of every vector register. A string function of the C library that
// works on 512-bit registers leaves them set; until they are cleared, every scalar SSE
// instruction here waits on them (a bin spectrum took seven times as long). No value changes.
__attribute__((target("avx512f"))) void clearUpperVectorsAvx512()
{
    // vzeroupper reaches registers 0 to 15 only, so 16 to 31 are each XORed with themselves;
    // writing the xmm form of a register also zeroes everything above its low 128 bits. The
    // clobber list names all 32, so the compiler keeps no live value in them across the statement.
    asm volatile("vzeroupper\n\t"
                 "vpxord %%xmm16, %%xmm16, %%xmm16\n\tvpxord %%xmm17, %%xmm17, %%xmm17\n\t"
                 "vpxord %%xmm18, %%xmm18, %%xmm18\n\tvpxord %%xmm19, %%xmm19, %%xmm19\n\t"
                 "vpxord %%xmm20, %%xmm20, %%xmm20\n\tvpxord %%xmm21, %%xmm21, %%xmm21\n\t"
                 "vpxord %%xmm22, %%xmm22, %%xmm22\n\tvpxord %%xmm23, %%xmm23, %%xmm23\n\t"
                 "vpxord %%xmm24, %%xmm24, %%xmm24\n\tvpxord %%xmm25, %%xmm25, %%xmm25\n\t"
                 "vpxord %%xmm26, %%xmm26, %%xmm26\n\tvpxord %%xmm27, %%xmm27, %%xmm27\n\t"
                 "vpxord %%xmm28, %%xmm28, %%xmm28\n\tvpxord %%xmm29, %%xmm29, %%xmm29\n\t"
                 "vpxord %%xmm30, %%xmm30, %%xmm30\n\tvpxord %%xmm31, %%xmm31, %%xmm31"
                 :
                 :
                 : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
                   "xmm12", "xmm13", "xmm14", "xmm15", "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22",
                   "xmm23", "xmm24", "xmm25", "xmm26", "xmm27", "xmm28", "xmm29", "xmm30", "xmm31");
}
__attribute__((target("avx"))) void clearUpperVectorsAvx()
{
    // The low 128 bits of each register survive vzeroupper; the clobber list still names the
    // registers so that no wider value is expected to outlast it.
    asm volatile("vzeroupper" ::: "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
                 "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
}
void clearUpperVectors()
{
    // The processor is asked once, at the first call; a static local is initialised safely when
    // several pool threads arrive together. Running either instruction set where it is missing
    // would end the program, hence the choice at run time.
    static const int kind = __builtin_cpu_supports("avx512f") ? 2 : __builtin_cpu_supports("avx") ? 1 : 0;
    if (kind == 2)
        clearUpperVectorsAvx512();
    else if (kind == 1)
        clearUpperVectorsAvx();
}
#else
// On other platforms or compilers the call remains and does nothing, so callers need no condition
// of their own.
void clearUpperVectors() { }
#endif

// Element has to be the type the row is stored in, since the row is only cast. Bins that fall
// outside the row give 0: with sx0 = −1, dx = 2, width = 4 and four bins, sx runs −1, 1, 3, 5 and
// the output is 0, p[1], p[3], 0.
template<typename Element>
void storedRun(const void *row, qint64 sx0, int dx, int count, qint64 width, double *out, size_t stride)
{
    const Element *p = static_cast<const Element *>(row);
    for (int k = 0; k < count; ++k) {
        // The product is formed in 64 bits, so a long run cannot overflow int before the range
        // test.
        const qint64 sx = sx0 + qint64(k) * dx;
        // 0 + the pixel: the sum that boxSum forms for a box of one pixel.
        out[size_t(k) * stride] = sx >= 0 && sx < width ? 0.0 + double(p[sx]) : 0.0;
    }
}

// The box sums of one-pixel bins centred on (x0 + k·dx, y), as TiffData::boxSum gives them (0
// where the pixel is not stored), read along the stored row: out[k · stride].
void pixelRun(const TiffData *image, int x0, int dx, int count, int y, double *out, size_t stride)
{
    const qint64 sy = qint64(y) - image->yOffset;
    // A row must lie within both the image's height and the rows actually held, else rows.at would
    // be asked for an index it does not have.
    const qint64 stored = qMin<qint64>(image->height, image->rows.size());
    const void *row = image->pixelType != TiffData::NoPixels && sy >= 0 && sy < stored ? image->rows.at(int(sy))
                                                                                         : nullptr;
    const qint64 sx0 = qint64(x0) - image->xOffset;
    const qint64 width = image->width;
    // A missing row is sent to the default branch, which writes zeros. Every output cell must be
    // written, because the caller's vectors may still hold the sums of an earlier run.
    switch (row ? image->pixelType : TiffData::NoPixels) {
    case TiffData::Tiff16:
    case TiffData::Img16:
        storedRun<quint16>(row, sx0, dx, count, width, out, stride);
        return;
    case TiffData::Img32:
        storedRun<quint32>(row, sx0, dx, count, width, out, stride);
        return;
    case TiffData::Float32:
        storedRun<float>(row, sx0, dx, count, width, out, stride);
        return;
    default:
        for (int k = 0; k < count; ++k)
            out[size_t(k) * stride] = 0.0;
    }
}
} // namespace

// Works in two passes: the first marks with 0 each I0 image that some span reads, the second
// replaces the marks by places in `images`. If the spans read images 1, 2 and 3 of five, slot
// becomes −1, 0, 1, 2, −1 and images 1, 2, 3. An image shared by several spans gets a single slot.
I0Plan planI0(const BinSpectrumSource &source)
{
    I0Plan plan;
    const int n = source.i1.size();
    plan.spans.resize(size_t(n));
    plan.slot.assign(size_t(source.i0.size()), -1);
    for (int i = 0; i < n; ++i) {
        const StackSpan span = stackSpan(source.i0, source.i1.at(i)->energy);
        plan.spans[size_t(i)] = span;
        for (int j : {span.first, span.second})
            if (j >= 0)
                plan.slot[size_t(j)] = 0;
    }
    // Walking the stack upwards is what makes `images` rise; the size of `images` before the push
    // is the new image's slot.
    for (int j = 0; j < source.i0.size(); ++j) {
        if (plan.slot[size_t(j)] < 0)
            continue;
        plan.slot[size_t(j)] = int(plan.images.size());
        plan.images.push_back(j);
    }
    return plan;
}

namespace {
// The box sums of one image for the bins centred on (x0 + k·dx, y): out[k · stride].
void imageRun(const TiffData *image, int x0, int dx, int count, int y, int bx, int by, double *out, size_t stride)
{
    // Both half sizes 0 means a box of one pixel, which can be read along the row without a boxSum
    // call for each bin.
    if (bx == 0 && by == 0) {
        pixelRun(image, x0, dx, count, y, out, stride);
        return;
    }
    for (int k = 0; k < count; ++k)
        out[size_t(k) * stride] = image->boxSum(x0 + k * dx, y, bx, by);
}

// stackValue through a plan, from the I0 images' box sums of bin k.
void plannedI0(const BinSpectrumSource &source, const I0Plan &plan, int count, BinSums &sums)
{
    // Needs sums.energy and sums.i0Images filled already, the latter with the same plan, since its
    // slots index that array.
    const int n = sums.images;
    const size_t m = plan.images.size();
    for (int k = 0; k < count; ++k) {
        const double *box = sums.i0Images.data() + size_t(k) * m;
        double *out = sums.i0.data() + size_t(k) * n;
        for (int i = 0; i < n; ++i) {
            const StackSpan span = plan.spans[size_t(i)];
            // No I0 image serves this energy: 1 leaves the I1 value undivided.
            if (span.first < 0) {
                out[i] = 1.0;
                continue;
            }
            const double a = box[plan.slot[size_t(span.first)]];
            // A single image serves this energy, so its box sum is taken as it is, with no
            // interpolation.
            if (span.second < 0) {
                out[i] = a;
                continue;
            }
            out[i] = lerp(sums.energy[size_t(i)], source.i0.at(span.first)->energy, a,
                          source.i0.at(span.second)->energy, box[plan.slot[size_t(span.second)]]);
        }
    }
}
} // namespace

// `sums` may be reused from run to run: each array in use is resized and then overwritten in full.
// A plan must come from this same source, as its indices point into the source's I0 list.
void gatherBinSums(const BinSpectrumSource &source, int x0, int dx, int count, int y, int bx, int by, BinSums &sums,
                   const I0Plan *plan)
{
    const int n = source.i1.size();
    sums.images = n;
    sums.count = count;
    sums.energy.resize(size_t(n));
    // Assigned rather than resized, because without a dark image nothing below writes these cells
    // and old values would stay.
    sums.dark.assign(size_t(count), 0.0);
    if (source.dark) {
        for (int k = 0; k < count; ++k)
            sums.dark[size_t(k)] = source.dark->boxSum(x0 + k * dx, y, bx, by);
    }
    sums.i1.resize(size_t(count) * size_t(n));
    for (int i = 0; i < n; ++i) {
        const TiffData *image = source.i1.at(i);
        sums.energy[size_t(i)] = image->energy;
        // Starting at cell i with stride n puts bin k at k · n + i: with 10 images, image 3 goes
        // to cells 3, 13, 23 and so on, and each bin's spectrum ends up contiguous.
        imageRun(image, x0, dx, count, y, bx, by, sums.i1.data() + i, size_t(n));
    }
    // A total-I0 spectrum takes the place of the stack, so the I0 images are then not read at all.
    if (source.useI0 && !source.totalI0 && plan) {
        const size_t m = plan->images.size();
        sums.i0.resize(size_t(count) * size_t(n));
        sums.i0Images.resize(size_t(count) * m);
        for (size_t j = 0; j < m; ++j)
            imageRun(source.i0.at(plan->images[j]), x0, dx, count, y, bx, by, sums.i0Images.data() + j, m);
        plannedI0(source, *plan, count, sums);
    } else if (source.useI0 && !source.totalI0) {
        sums.i0.resize(size_t(count) * size_t(n));
        for (int i = 0; i < n; ++i) {
            const double energy = sums.energy[size_t(i)];
            for (int k = 0; k < count; ++k)
                sums.i0[size_t(k) * n + i] = stackValue(source.i0, energy, x0 + k * dx, y, bx, by);
        }
    } else {
        // Emptied so that no I0 values of an earlier run remain in a reused `sums`.
        sums.i0.clear();
    }
}

void clearUpperVectorRegisters()
{
    clearUpperVectors();
}

Spectrum BinSpectrumSource::at(int x, int y, int bx, int by) const
{
    // Tested before gathering, so that a centre outside the image costs no pixel reads.
    if (x < 0 || x >= imgW || y < 0 || y >= imgH)
        return Spectrum();
    BinSums sums;
    // A run of a single bin: the step dx = 1 is never applied, as k stays 0.
    gatherBinSums(*this, x, 1, 1, y, bx, by, sums);
    // Comes between the gathering and the scalar arithmetic of the spectrum, which would otherwise
    // run slowly.
    clearUpperVectors();
    return binSpectrumFromSums(*this, sums, 0, x, y, bx, by);
}

// Only the centre has to lie inside the image; outside it the spectrum is empty. Points follow the
// order of the I1 stack, with no sorting by energy.
Spectrum BinSpectrumSource::rawAt(int x, int y, int bx, int by) const
{
    Spectrum s;
    if (x < 0 || x >= imgW || y < 0 || y >= imgH)
        return s;
    for (const TiffData *image : i1)
        s.append(image->energy, image->boxSum(x, y, bx, by));
    return s;
}
