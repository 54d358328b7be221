// The two-person driver's stage(s): callAndSummary.

#include "TwoPeople.h"

#include <QTest>

void tst_TwoPeople::callAndSummary()
{
    QSKIP("not built yet");
}
