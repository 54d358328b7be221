#include "core/api/TovraJobContext.h"

TovraJobContext::TovraJobContext(int jobType, int jobNumber, int itemCount)
    : jobType(jobType)
    , jobNumber(jobNumber)
    , itemCount(itemCount)
{
}

TovraJobContext::~TovraJobContext() = default;
