// The device manager's calls into the core library: the account requests' texts and the self-info
// reply.

#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraCFRef.h"
#include "core/store/TovraDeviceMan.h"
#include "platform/tovracore/TovraCore.h"

#include <algorithm>

namespace TovraCore {

namespace {

QString ownAppId()
{
    int status = 0;
    // The call fills status, so the test has to come after it.
    const QString appId
        = cfStringToQString(activeSessionGetAppID(activeSessionContext(), &status), true);
    return tovraIsError(status) ? QString() : appId;
}

// The text as the library made it, empty when the status is an error.
QString textOf(CFStringRef text, int status)
{
    const QString result = cfStringToQString(text, true);
    return tovraIsError(status) ? QString() : result;
}

} // namespace

void TovraDeviceMan::clear()
{
    reset();
    setLoaded(false);
}

QString TovraDeviceMan::selfQueryString()
{
    int status = 0;
    // The request methods share this pattern: the core call fills the status,
    // setRegistrationContext records it, and textOf drops the text if it is an error. An empty
    // result is therefore explained by status().
    CFStringRef text = activeSessionGetSelfQueryString(activeSessionContext(), &status);
    setRegistrationContext(&status);
    return textOf(text, status);
}

int TovraDeviceMan::processSelfQueryResult(const QByteArray &reply)
{
    int status = 0;
    // Stays -1 if the core call does not set it, so an unread reply is not taken for code 0.
    int apiCode = -1;
    CFArrayRef records
        = tovraSelfQueryResult(cfOwn(qByteArrayToCFData(reply)).get(), &apiCode, &status);
    setRegistrationContext(&status);
    const CFIndex count = records ? CFArrayGetCount(records) : 0;
    // Code 0 with no records also ends here: the caller gets 0, but the device list stays as it
    // was.
    if (tovraIsError(status) || apiCode != 0 || count == 0) {
        freeTovraUserSelfArray(records);
        return apiCode;
    }
    const auto recordAt = [records](CFIndex i) {
        return static_cast<const TovraUserSelfDevice *>(CFArrayGetValueAtIndex(records, i));
    };
    // The identities are taken from the first record only, the devices from all of them.
    const TovraUserSelfDevice *first = recordAt(0);
    const CFIndex identityCount = first->identities ? CFArrayGetCount(first->identities) : 0;
    for (CFIndex i = 0; i < identityCount; ++i) {
        const auto *identity = static_cast<const TovraUserSelfIdentity *>(
            CFArrayGetValueAtIndex(first->identities, i));
        // Every type other than 1 becomes kind 2, so addExternalId is always given a kind that has
        // slots. Its result is ignored: of five different values of one kind, those that find no
        // free slot are dropped.
        const int type = identity->type == 1 ? 1 : 2;
        addExternalId(
            type, { cfStringToQString(identity->value, false), type, identity->confirmed != 0 });
    }
    QList<TovraDeviceInfo *> devices;
    for (CFIndex i = 0; i < count; ++i) {
        const TovraUserSelfDevice *record = recordAt(i);
        // Owned by nobody until setDevices takes the list below; an early return added in between
        // would have to delete the records.
        auto *device = new TovraDeviceInfo;
        device->appId = cfStringToQString(record->appId, false);
        device->secondText = cfStringToQString(record->description, false);
        device->deviceType = cfStringToQString(record->deviceType, false);
        device->deviceId = cfStringToQString(record->deviceId, false);
        device->hidden = record->suspended != 0;
        device->lastLogin = int(record->lastLogin);
        devices.append(device);
    }
    // The records must not be read after this; the devices hold converted strings of their own.
    freeTovraUserSelfArray(records);
    // Fetched once instead of in each comparison. A failure gives an empty id and only loses the
    // own-device-first rule; it is not recorded, so status() still tells how the reply was read.
    const QString own = ownAppId();
    // If this device signed in at 100 and two others at 300 and 200, the order is 100, 300, 200.
    // The empty check keeps an unknown own id from matching a device without an appId.
    std::sort(
        devices.begin(), devices.end(), [&own](const TovraDeviceInfo *a, const TovraDeviceInfo *b) {
            const bool aOwn = !own.isEmpty() && a->appId == own;
            const bool bOwn = !own.isEmpty() && b->appId == own;
            if (aOwn != bOwn)
                return aOwn;
            if (a->lastLogin != b->lastLogin)
                return a->lastLogin > b->lastLogin;
            return a->secondText < b->secondText;
        });
    // All records here are newly allocated, so every earlier device is deleted and pointers to one
    // are invalid from now on.
    setDevices(devices);
    return apiCode;
}

// The first match is enough, because addIdentity keeps a value only once per kind. The slot still
// owns the returned entry. With remove, null comes back whether or not something was deleted, and
// the emptied slot can be filled again.
TovraExternalId *TovraDeviceMan::findExternalId(int type, const QString &value, bool remove)
{
    Slots *kindSlots = slotsOf(type);
    if (!kindSlots)
        return nullptr;
    for (auto &slot : *kindSlots) {
        if (!slot || slot->value != value)
            continue;
        if (!remove)
            return slot.get();
        slot.reset();
        return nullptr;
    }
    return nullptr;
}

QString TovraDeviceMan::idConnectString(const QString &value, int type)
{
    int status = 0;
    // The cfOwn temporaries live until the end of the full statement, so the converted strings
    // outlast the call that uses them.
    CFStringRef text = activeSessionIDConnectString(
        activeSessionContext(), cfOwn(qStringToCFString(value)).get(), type, 0, &status);
    setRegistrationContext(&status);
    return textOf(text, status);
}

QString TovraDeviceMan::idDisconnectString(const TovraExternalId &entry)
{
    int status = 0;
    // The same core call as in idConnectString, with 1 instead of 0 and the kind taken from the
    // entry.
    CFStringRef text = activeSessionIDConnectString(activeSessionContext(),
        cfOwn(qStringToCFString(entry.value)).get(), entry.kind, 1, &status);
    setRegistrationContext(&status);
    return textOf(text, status);
}

QString TovraDeviceMan::idVerifyString(const QString &value, const QString &code)
{
    int status = 0;
    CFStringRef text = activeSessionIDConnectVerifyString(activeSessionContext(),
        cfOwn(qStringToCFString(value)).get(), cfOwn(qStringToCFString(code)).get(), &status);
    setRegistrationContext(&status);
    return textOf(text, status);
}

QString TovraDeviceMan::suspendAccountString(const QString &password, const QByteArray &keyBlob)
{
    int status = 0;
    // The core call takes the key blob before the password, the reverse of this method's
    // parameters.
    CFStringRef text = activeSessionSuspendAccountString(activeSessionContext(),
        cfOwn(qByteArrayToCFData(keyBlob)).get(), cfOwn(qStringToCFString(password)).get(),
        &status);
    setRegistrationContext(&status);
    return textOf(text, status);
}

QString TovraDeviceMan::suspendDeviceString(const TovraDeviceInfo *device)
{
    int status = -1;
    // Both refusals return an empty text without calling the core, so the recorded status is what
    // tells them apart.
    if (device && device->appId.isEmpty())
        status = -2;
    if (!device || device->appId.isEmpty()) {
        setRegistrationContext(&status);
        return QString();
    }
    CFStringRef text = activeSessionSuspendDeviceString(
        activeSessionContext(), cfOwn(qStringToCFString(device->appId)).get(), &status);
    setRegistrationContext(&status);
    return textOf(text, status);
}

QString TovraDeviceMan::ownDeviceId() const
{
    const QString own = ownAppId();
    // Without this check an empty id could match a device whose appId is empty.
    return own.isEmpty() ? QString() : ownDeviceId(own);
}

} // namespace TovraCore
