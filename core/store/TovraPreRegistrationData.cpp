/*
 * Ties the core library's pre-registration record to this object's lifetime: the constructor and
 * reinitialize() obtain it through the store host, and free() hands it back. Without a host no
 * record is obtained, and getUserSigningKey() then returns an empty array.
 */
#include "core/store/TovraPreRegistrationData.h"

#include "core/store/TovraStoreHost.h"
#include "core/store/TovraStoreLog.h"

#include <QDebug>

TovraPreRegistrationData::TovraPreRegistrationData()
{
    if (TovraStoreHost *host = storeHost())
        host->preRegistrationInit(&m_record);
}

TovraPreRegistrationData::~TovraPreRegistrationData()
{
    free();
}

void TovraPreRegistrationData::free()
{
    if (!m_record)
        return;
    if (TovraStoreHost *host = storeHost())
        host->preRegistrationFree(&m_record);
    // Cleared so that a later free(), such as the destructor's, returns at once.
    m_record = nullptr;
}

void TovraPreRegistrationData::reinitialize()
{
    free();
    if (TovraStoreHost *host = storeHost())
        host->preRegistrationInit(&m_record);
}

QByteArray TovraPreRegistrationData::getUserSigningKey()
{
    if (!m_record) {
        qCDebug(lcStore) << "getUserSigningKey: preRegData is NULL!";
        return {};
    }
    TovraStoreHost *host = storeHost();
    if (!host)
        return {};
    if (!host->preRegistrationHasUserSigningKey(m_record))
        host->preRegistrationNewUserSigningKey(&m_record);
    return host->preRegistrationUserSigningKeyHash(m_record);
}
