#pragma once

// A bound on a wait, grown by the build's time factor (CTest sets TOVRA_TIME_SCALE; sanitizer
// builds run several times slower), so that a slow build or a loaded machine is not taken for a
// hang.

#include <QtGlobal>

namespace tovratest {

inline int scaledMs(int ms)
{
    return ms * qMax(1, qEnvironmentVariableIntValue("TOVRA_TIME_SCALE"));
}

} // namespace tovratest
