#pragma once

#include "core/runtime/TovraManager.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>

// One device of the account as the server's self query reported it.
struct TovraDeviceInfo
{
    QString appId;
    QString secondText; // the device's description
    QString deviceType;
    QString deviceId;
    bool hidden = false; // suspended: left out of the active list
    int lastLogin = 0; // seconds since 1970-01-01 UTC
};

// A connected identity of the account: kind 1 e-mail, 2 phone; flag = confirmed.
struct TovraIdentityEntry
{
    QString value;
    int kind = 0;
    bool flag = false;
};
using TovraExternalId = TovraIdentityEntry;

namespace TovraCore {

// The account's devices and connected identities for the signed-in session, filled by the self
// query. Owns its device and identity records. No lock of its own: the account requests write it on
// the task worker, and readers read it only in reaction to a finished request.
class TovraDeviceMan : public TovraManager
{
public:
    static constexpr int kSlotsPerKind = 3;

    TovraDeviceMan();
    ~TovraDeviceMan() override;
    TovraDeviceMan(const TovraDeviceMan &) = delete;
    TovraDeviceMan &operator=(const TovraDeviceMan &) = delete;

    // Replaces the device list wholesale; the manager takes ownership and deletes the old records.
    void setDevices(QList<TovraDeviceInfo *> devices);
    QList<TovraDeviceInfo *> devices() const { return m_devices; }
    QList<TovraDeviceInfo *> activeDevices() const;
    TovraDeviceInfo *deviceByAppId(const QString &appId) const;
    // The deviceId of the first device whose appId is this device's own application id.
    QString ownDeviceId(const QString &ownAppId) const;

    // Removes an entry of the same kind and value, then fills the first free slot of the kind.
    // False for a kind other than 1 or 2 or when the kind's three slots are taken.
    bool addIdentity(int kind, const QString &value, bool flag);
    QList<TovraIdentityEntry> identities(int kind) const;

    void setAccountFlag(bool flag) { m_accountFlag = flag; }
    bool accountFlag() const { return m_accountFlag; }
    void setSecondFlag(bool flag) { m_secondFlag = flag; }
    bool secondFlag() const { return m_secondFlag; }

    void reset();

    // ---- The account requests' texts and the self-info reply (TovraDeviceManCore.cpp). Each
    // records the core status in status().

    // reset, and the self info is no longer loaded.
    void clear();
    bool loaded() const { return m_secondFlag; }
    void setLoaded(bool loaded) { m_secondFlag = loaded; }
    // The self-info request text; empty when the core status is an error.
    QString selfQueryString();
    // Reads the self-info reply: identities of the first entry (three per kind at most), then the
    // device list, this device first, the others by last sign-in (latest first), then by
    // description. Returns the server API code; nothing changes unless the reply was read with
    // code 0.
    int processSelfQueryResult(const QByteArray &reply);
    // The entry of kind type whose value equals value, or null. With remove the entry is deleted
    // (and null returned).
    TovraExternalId *findExternalId(int type, const QString &value, bool remove);
    bool addExternalId(int type, const TovraExternalId &entry)
    {
        return addIdentity(type, entry.value, entry.flag);
    }
    QString idConnectString(const QString &value, int type);
    QString idDisconnectString(const TovraExternalId &entry);
    QString idVerifyString(const QString &value, const QString &code);
    // keyBlob: the proof of the password from the registration check.
    QString suspendAccountString(const QString &password, const QByteArray &keyBlob);
    // Status -1 without a device, -2 when its appId is empty (no text either way).
    QString suspendDeviceString(const TovraDeviceInfo *device);
    TovraDeviceInfo *findDevice(const QString &appId) const { return deviceByAppId(appId); }
    // The deviceId of this device's entry (the session's own app id); empty when none.
    QString ownDeviceId() const;

private:
    using Slots = std::array<std::unique_ptr<TovraIdentityEntry>, kSlotsPerKind>;
    Slots *slotsOf(int kind);
    const Slots *slotsOf(int kind) const;
    void deleteDevices();

    Slots m_identitiesKind2;
    Slots m_identitiesKind1;
    QList<TovraDeviceInfo *> m_devices;
    bool m_accountFlag = false;
    bool m_secondFlag = false;
};

} // namespace TovraCore
