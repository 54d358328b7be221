/*
 * Holds the account's device records and its connected identities in memory. Devices are raw
 * pointers owned by the list, while identities sit in a fixed set of slots for each kind, which
 * slotsOf selects for the other methods. Lookups hand out pointers into this storage, so replacing
 * the list or resetting ends their validity.
 */
#include "core/store/TovraDeviceMan.h"

namespace TovraCore {

TovraDeviceMan::TovraDeviceMan() = default;

TovraDeviceMan::~TovraDeviceMan()
{
    // Only the raw device pointers need this; the identity slots free themselves.
    deleteDevices();
}

void TovraDeviceMan::deleteDevices()
{
    qDeleteAll(m_devices);
    m_devices.clear();
}

// With A and B held and B and C coming in, only A is deleted. Pointers to A obtained earlier
// dangle afterwards.
void TovraDeviceMan::setDevices(QList<TovraDeviceInfo *> devices)
{
    // The same record may come back in the new list; delete only what is dropped.
    for (TovraDeviceInfo *old : qAsConst(m_devices)) {
        if (!devices.contains(old))
            delete old;
    }
    m_devices = std::move(devices);
}

QList<TovraDeviceInfo *> TovraDeviceMan::activeDevices() const
{
    QList<TovraDeviceInfo *> active;
    for (TovraDeviceInfo *device : m_devices) {
        if (!device->hidden)
            active.append(device);
    }
    return active;
}

TovraDeviceInfo *TovraDeviceMan::deviceByAppId(const QString &appId) const
{
    for (TovraDeviceInfo *device : m_devices) {
        if (device->appId == appId)
            return device;
    }
    return nullptr;
}

QString TovraDeviceMan::ownDeviceId(const QString &ownAppId) const
{
    const TovraDeviceInfo *device = deviceByAppId(ownAppId);
    return device ? device->deviceId : QString();
}

TovraDeviceMan::Slots *TovraDeviceMan::slotsOf(int kind)
{
    if (kind == 1)
        return &m_identitiesKind1;
    if (kind == 2)
        return &m_identitiesKind2;
    return nullptr;
}

const TovraDeviceMan::Slots *TovraDeviceMan::slotsOf(int kind) const
{
    // The cast only reuses the selection above; the result is const again on return.
    return const_cast<TovraDeviceMan *>(this)->slotsOf(kind);
}

bool TovraDeviceMan::addIdentity(int kind, const QString &value, bool flag)
{
    Slots *kindSlots = slotsOf(kind);
    if (!kindSlots)
        return false;
    // Clearing the old entry first lets a known value be added again with a new flag even when the
    // kind is full. With a, b and c stored, adding b succeeds and adding d returns false.
    for (auto &slot : *kindSlots) {
        if (slot && slot->value == value)
            slot.reset();
    }
    for (auto &slot : *kindSlots) {
        if (!slot) {
            slot = std::make_unique<TovraIdentityEntry>(TovraIdentityEntry { value, kind, flag });
            return true;
        }
    }
    return false;
}

QList<TovraIdentityEntry> TovraDeviceMan::identities(int kind) const
{
    QList<TovraIdentityEntry> entries;
    const Slots *kindSlots = slotsOf(kind);
    if (!kindSlots)
        return entries;
    for (const auto &slot : *kindSlots) {
        if (slot)
            entries.append(*slot);
    }
    return entries;
}

void TovraDeviceMan::reset()
{
    deleteDevices();
    for (auto &slot : m_identitiesKind1)
        slot.reset();
    for (auto &slot : m_identitiesKind2)
        slot.reset();
    m_secondFlag = false;
}

} // namespace TovraCore
