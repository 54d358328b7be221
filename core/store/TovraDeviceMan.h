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
    QString secondText; // further text of the self-query entry, not read here
    QString deviceType;
    QString deviceId;
    bool hidden = false; // left out of the active list
    int lastLogin = 0; // seconds since 1970-01-01 UTC
};

// A connected identity of the account (kind 1 or 2).
struct TovraIdentityEntry
{
    QString value;
    int kind = 0;
    bool flag = false;
};

namespace TovraCore {

// The account's devices and connected identities for the signed-in session, filled by the self
// query. Owns its device and identity records. No lock of its own: filled and read on the GUI
// thread.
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
