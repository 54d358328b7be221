/*
 * Stores a status read through a pointer and returns the kept value.
 */
#include "core/runtime/TovraManager.h"

TovraManager::~TovraManager() = default;

int TovraManager::setRegistrationContext(const int *status)
{
    if (status)
        m_status = *status;
    return m_status;
}
