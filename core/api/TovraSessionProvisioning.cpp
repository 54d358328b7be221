// Adapter of the core library's provisioning calls.

#include "core/api/TovraSessionProvisioning.h"

#include "core/api/TovraApiLog.h"
#include "core/api/TovraSession.h"
#include "core/model/TovraAccount.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraCFRef.h"
#include "crypto/DeviceLinkCrypto.h"
#include "platform/tovracore/TovraCore.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QDebug>

#include <vector>

// Carries the provisioning exchange of a company account and supplies root keys for a device link.
// A step begins here: the fields become a CF dictionary, and the library returns four texts. The
// caller must keep the "key" text, since tovraProvisionUserResult needs it to open the reply.
// Verification data is encrypted by a separate function, and tovraOpenSessionRootKeys gives out
// one shared object that reads the account when asked.
QMap<QString, QString> tovraProvisionUserRequestJson(
    const QVariantMap &fields, const QByteArray &verificationData)
{
    QMap<QString, QString> parts;
    if (fields.isEmpty())
        return parts;
    const auto dictionary = cfOwn(CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        CFTypeRef value = nullptr;
        switch (it.value().userType()) {
        case QMetaType::QString:
            value = qStringToCFString(it.value().toString());
            break;
        case QMetaType::Int:
            value = cfNumberFromInt(it.value().toInt());
            break;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            value = cfNumberFromLongLong(it.value().toLongLong());
            break;
        default:
            break; // other kinds are not sent
        }
        // Null for a kind that is not sent, such as a bool or a double. The key is then left out
        // altogether, and neither CFDictionarySetValue nor CFRelease sees a null value.
        if (!value)
            continue;
        const auto key = cfOwn(qStringToCFString(it.key()));
        if (key)
            CFDictionarySetValue(dictionary.get(), key.get(), value);
        // The dictionary retains what it stores, so the reference from the conversion is dropped
        // here, also when the key was null and nothing was stored.
        CFRelease(value);
    }
    const auto data = cfOwn(qByteArrayToCFData(verificationData));
    TovraRegistrationJson *record = tovraProvisionUserString(dictionary.get(), data.get());
    if (!record)
        return parts;
    // The four texts still belong to the record, so they are converted with false and must all be
    // read before tovraDestroyRegistrationJson.
    parts.insert(QStringLiteral("json_secure"), cfStringToQString(record->jsonSecure, false));
    parts.insert(QStringLiteral("json_id"), cfStringToQString(record->jsonId, false));
    parts.insert(QStringLiteral("json"), cfStringToQString(record->json, false));
    parts.insert(QStringLiteral("key"), cfStringToQString(record->key, false));
    tovraDestroyRegistrationJson(record);
    // The "json" part has every value redacted: it is the one part fit for a log.
    qCDebug(lcApi).noquote() << QStringLiteral("tovraProvisionUserString:")
                             << parts.value(QStringLiteral("json"));
    return parts;
}

QVariantMap tovraProvisionUserResult(
    const QByteArray &reply, const QString &key, int *status, int *apiCode)
{
    QVariantMap out;
    // Starts as unknown, so a library call that leaves it unset is not taken for a success.
    int coreStatus = TOVRA_STATUS_UNKNOWN;
    int code = 0;
    const auto replyData = cfOwn(qByteArrayToCFData(reply));
    const auto keyText = cfOwn(qStringToCFString(key));
    const auto dictionary = cfOwn(tovraProvisionUserProcessResult(
        replyData.get(), nullptr, keyText.get(), &coreStatus, &code));
    if (status)
        *status = coreStatus;
    if (apiCode)
        *apiCode = code;
    const CFIndex count = CFDictionaryGetCount(dictionary.get());
    if (count <= 0)
        return out;
    // CFDictionaryGetKeysAndValues fills both arrays without checking their size, so each needs
    // room for count entries; keys[i] belongs to values[i]. The entries are borrowed from the
    // dictionary and are converted without releasing.
    std::vector<const void *> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(dictionary.get(), keys.data(), values.data());
    for (CFIndex i = 0; i < count; ++i) {
        const auto k = static_cast<CFStringRef>(keys[size_t(i)]);
        const auto v = static_cast<CFTypeRef>(values[size_t(i)]);
        const QString name = cfStringToQString(k, false);
        const CFTypeID type = v ? CFGetTypeID(v) : 0;
        if (v && type == CFStringGetTypeID()) {
            out.insert(name, cfStringToQString(static_cast<CFStringRef>(v), false));
        } else if (v && type == CFDataGetTypeID()) {
            out.insert(name, cfDataToQByteArray(static_cast<CFDataRef>(v), false));
        } else if (v && type == CFNumberGetTypeID()) {
            out.insert(name, cfNumberToLongLong(static_cast<CFNumberRef>(v), false));
        } else {
            qCDebug(lcApi).noquote() << name << QStringLiteral("has a value with an unknown type");
            // The name is kept with an invalid QVariant, so the caller can tell a value of an
            // unhandled type, such as a CFBoolean, from a key the reply did not have.
            out.insert(name, QVariant());
        }
    }
    return out;
}

QByteArray tovraProvisionEncodeVerificationData(const QByteArray &data)
{
    const auto plain = cfOwn(qByteArrayToCFData(data));
    if (!plain)
        return QByteArray();
    CFDataRef out = nullptr;
    if (encVerificationData(plain.get(), &out, nullptr) != TOVRA_STATUS_OK) {
        // The output may be set even though the call failed, and it must be released on this path
        // as well.
        if (out)
            CFRelease(out);
        return QByteArray();
    }
    return cfDataToQByteArray(out, true);
}

namespace {

// Looks the session up on each call and stores nothing, so the one instance stays valid when the
// session changes. Without a session or an account the keys are empty.
class OpenSessionRootKeys : public TovraRootKeysSource
{
public:
    QByteArray accountRootKeys() const override
    {
        const TovraSessionHold hold; // a copy, read while the session cannot go
        TovraCore::TovraAccount *account = hold ? hold.session()->account() : nullptr;
        return account ? account->rootKeys : QByteArray();
    }
};

} // namespace

const TovraRootKeysSource *tovraOpenSessionRootKeys()
{
    // Created on the first call and kept until the program ends: callers share the pointer and
    // must not delete it.
    static const OpenSessionRootKeys source;
    return &source;
}
