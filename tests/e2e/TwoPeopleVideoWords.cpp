// The two-person driver's stage(s): videoWords.

#include "TwoPeople.h"

#include <QTest>

void tst_TwoPeople::videoWords()
{
    QSKIP("not built yet");
}
