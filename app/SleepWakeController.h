#pragma once

#include "app/TovraMainFeature.h"

// The machine's sleep and wake: the session's connections go down before sleep and are brought
// back by a re-sign-in after wake.
class SleepWakeController : public TovraMainFeature
{
    Q_OBJECT
public:
    using TovraMainFeature::TovraMainFeature;

    void slotClientSleepHandler(bool isSleep);
};
