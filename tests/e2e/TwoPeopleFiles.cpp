// The two-person driver's stage(s): filesArrive,secondDevice.

#include "TwoPeople.h"

#include <QTest>

void tst_TwoPeople::filesArrive()
{
    QSKIP("not built yet");
}

void tst_TwoPeople::secondDevice()
{
    QSKIP("not built yet");
}
