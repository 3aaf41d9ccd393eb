// What the results file records of the stacks a run read.
#include "runs/BinSpectrumSource.h"

#include "analysis/ResultsH5.h"

std::shared_ptr<const ResultsInputs> BinSpectrumSource::resultsInputs() const
{
    return std::make_shared<const ResultsInputs>(stackInputs(i1, i0, dark));
}
