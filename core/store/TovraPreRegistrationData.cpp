#include "core/store/TovraPreRegistrationData.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex &apiMutex()
{
    static QMutex mutex;
    return mutex;
}

TovraPreRegistrationApi &apiSlot()
{
    static TovraPreRegistrationApi api;
    return api;
}

TovraPreRegistrationApi api()
{
    QMutexLocker locker(&apiMutex());
    return apiSlot();
}

} // namespace

TovraPreRegistrationApi preRegistrationApi()
{
    return api();
}

void setPreRegistrationApi(const TovraPreRegistrationApi &newApi)
{
    QMutexLocker locker(&apiMutex());
    apiSlot() = newApi;
}

TovraPreRegistrationData::TovraPreRegistrationData()
{
    const TovraPreRegistrationApi calls = api();
    if (calls.init)
        calls.init(&m_record);
}

TovraPreRegistrationData::~TovraPreRegistrationData()
{
    free();
}

void TovraPreRegistrationData::free()
{
    if (!m_record)
        return;
    const TovraPreRegistrationApi calls = api();
    if (calls.free)
        calls.free(&m_record);
    m_record = nullptr;
}

void TovraPreRegistrationData::reinitialize()
{
    free();
    const TovraPreRegistrationApi calls = api();
    if (calls.init)
        calls.init(&m_record);
}

QByteArray TovraPreRegistrationData::getUserSigningKey()
{
    if (!m_record) {
        qDebug() << "getUserSigningKey: preRegData is NULL!";
        return {};
    }
    const TovraPreRegistrationApi calls = api();
    if (calls.hasUserSigningKey && !calls.hasUserSigningKey(m_record) && calls.newUserSigningKey)
        calls.newUserSigningKey(&m_record);
    return calls.userSigningKeyHash ? calls.userSigningKeyHash(m_record) : QByteArray();
}
