#ifndef SORBENTINE_BINFASTLANES_H
#define SORBENTINE_BINFASTLANES_H

// The first pass of the flat normalisation (FlatNormalize::smoothAndSum) for several bins at
// once, one bin per lane of the processor's vector registers: two with SSE2, four with AVX2
// where the processor has it (asked at run time). Each lane computes its bin with the
// operations of the scalar pass in its order, rounded alike (the file is compiled without
// contracting products and sums into fused ones), so the values are the scalar pass's to the
// bit; what runs faster is the running sums' chains of several bins side by side.

#include "spectrum/FlatNormalize.h"

namespace BinFastLanes {

// The widest lanes this processor runs: 4 (AVX2) or 2 (SSE2).
int widest();

// FlatNormalize::smoothAndSum of norm for the scratches w[0 … count − 1] (count at most
// width), their values set, on lanes of `width` doubles: 1 (the scalar pass, bin by bin), 2 or
// 4 (only where widest() is 4); every bin's post-line sums from the first point `guess`, into
// out[0 … count − 1].
void smoothAndSum(const FlatNormalize &norm, FlatNormalize::Scratch *const *w, int count, int width, int guess,
                  FlatNormalize::PassSums *out);

} // namespace BinFastLanes

#endif
