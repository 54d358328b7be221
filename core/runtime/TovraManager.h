#pragma once

#include "platform/tovracore/TovraCoreStatus.h"

// Base of the long-lived managers and contexts that call the core library: it keeps the status of
// the last core-library call made through the object (1 = no error), so that a sequence of calls
// can stop at the first failure.
class TovraManager
{
public:
    TovraManager() = default;
    virtual ~TovraManager();

    // The status member's address, passed as the status out-argument of core-library calls.
    int *registrationContext() { return &m_status; }
    // True when the last call failed (status other than 1).
    bool hasStatus() const { return m_status != TOVRA_STATUS_OK; }
    // Copies the pointed-to status into the member and returns it; a null pointer changes nothing.
    int setRegistrationContext(const int *status);
    int status() const { return m_status; }

private:
    int m_status = TOVRA_STATUS_OK;
};
