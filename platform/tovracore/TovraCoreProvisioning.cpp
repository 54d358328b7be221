// Provisioning steps of company accounts and the stored node-key form, for the sign-in road.

#include "platform/tovracore/TovraCoreInternal.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace tvc;

namespace {

// Beyond 2^53 a JSON number loses digits: such values travel as decimal text.
constexpr qint64 kExactJsonLimit = qint64(1) << 53;

// Turns one dictionary value into JSON for tovraProvisionUserString. CFString becomes a string and
// an integer CFNumber a number or decimal text. For a value of another type, such as CFData or
// CFBoolean, *ok is false and the returned value must not be used.
QJsonValue jsonOfValue(CFTypeRef value, bool *ok)
{
    *ok = true;
    // CFGetTypeID must not be called on null, so this test has to stay first.
    if (!value) {
        *ok = false;
        return QJsonValue();
    }
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID())
        return textOf(static_cast<CFStringRef>(value));
    if (type == CFNumberGetTypeID()) {
        const auto number = static_cast<CFNumberRef>(value);
        const CFNumberType kind = CFNumberGetType(number);
        // Only these three integer kinds pass; a floating-point number is refused rather than
        // rounded.
        if (kind != kCFNumberIntType && kind != kCFNumberLongType
            && kind != kCFNumberLongLongType) {
            *ok = false;
            return QJsonValue();
        }
        const qint64 n = numberOf(number);
        // Both bounds are exclusive: 9007199254740991 goes out as a number, while 9007199254740992
        // (2^53) goes out as the string "9007199254740992".
        if (n > -kExactJsonLimit && n < kExactJsonLimit)
            return double(n);
        return QString::number(n);
    }
    *ok = false;
    return QJsonValue();
}

// Converts a reply field to a CF object that the caller must release, or gives null where there is
// no counterpart, as for JSON null and arrays. The choice rests on the JSON type alone, so a
// number sent as decimal text comes back as a CFString.
CFTypeRef cfOfJson(const QJsonValue &value)
{
    qint64 number = 0;
    switch (value.type()) {
    case QJsonValue::String:
        return newString(value.toString());
    case QJsonValue::Bool:
        return newNumber64(value.toBool() ? 1 : 0);
    case QJsonValue::Double:
        return jsonInt64(value, &number) ? newNumber64(number) : nullptr;
    case QJsonValue::Object: {
        // Bytes have no JSON type of their own, so they come wrapped as an object whose "data"
        // member holds Base64 text.
        const QJsonValue data = value.toObject().value(QStringLiteral("data"));
        return data.isString() ? newData(unb64(data)) : nullptr;
    }
    default:
        return nullptr;
    }
}

} // namespace

extern "C" {

TovraRegistrationJson *tovraProvisionUserString(CFDictionaryRef values, CFDataRef verificationData)
{
    const CFIndex count = CFDictionaryGetCount(values);
    if (count <= 0)
        return nullptr;
    // The arrays receive borrowed references that the dictionary still owns, so nothing taken from
    // them is released here.
    std::vector<const void *> keys(static_cast<size_t>(count)), items(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(values, keys.data(), items.data());
    QJsonObject fields;
    for (CFIndex i = 0; i < count; ++i) {
        const auto key = static_cast<CFTypeRef>(keys[size_t(i)]);
        if (!key || CFGetTypeID(key) != CFStringGetTypeID())
            continue;
        bool ok = false;
        const QJsonValue value = jsonOfValue(static_cast<CFTypeRef>(items[size_t(i)]), &ok);
        // An entry that cannot be converted is left out without failing the call: of two strings
        // and one CFData, the two strings travel.
        if (ok)
            fields.insert(textOf(static_cast<CFStringRef>(key)), value);
    }
    if (fields.isEmpty())
        return nullptr;
    QJsonObject request { { QStringLiteral("provision"), fields } };
    // The blob travels beside the sealed text: the text names it, so no other can be swapped in.
    const QByteArray blob = bytesOf(verificationData);
    if (!blob.isEmpty())
        request.insert(QStringLiteral("blob_hash"), hexOf(sha256(blob)));
    QByteArray text = QJsonDocument(request).toJson(QJsonDocument::Compact);
    CFStringRef json = newString(QString::fromUtf8(text));
    // The JSON text holds the account's field values, so this buffer is overwritten as soon as
    // json has been made from it.
    text.fill('\0');
    TovraRegistrationJson *record = tovraEncryptServerRegistration(json);
    release(json);
    return record;
}

// A null result does not by itself mean failure: with TOVRA_STATUS_OK it means the server refused,
// and *apiCode says why. An opened reply gives a dictionary, which the caller must release and
// which may be empty.
CFDictionaryRef tovraProvisionUserProcessResult(
    CFDataRef reply, CFStringRef text, CFStringRef key, int *status, int *apiCode)
{
    Q_UNUSED(text)
    setStatus(apiCode, 0);
    const QByteArray raw = bytesOf(reply);
    // A refusal before anything was opened comes as a bare code.
    if (!raw.isEmpty() && raw.size() <= 3) {
        bool isNumber = false;
        const int code = raw.toInt(&isNumber);
        // A reply of "6" ends here with *apiCode 6; a short reply that is not a number goes on to
        // be decrypted.
        if (isNumber) {
            setStatus(apiCode, code);
            setStatus(status, TOVRA_STATUS_OK);
            return nullptr;
        }
    }
    CFStringRef opened = tovraDecryptServerRegistration(reply, key);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(textOf(opened).toUtf8(), &error);
    release(opened);
    // Text that did not open, is not a JSON object or lacks a numeric "api" is reported as one and
    // the same decryption failure.
    if (error.error != QJsonParseError::NoError || !doc.isObject()
        || !doc.object().value(QStringLiteral("api")).isDouble()) {
        setStatus(status, TOVRA_STATUS_DECRYPT);
        return nullptr;
    }
    const QJsonObject json = doc.object();
    // The -1 stands for a number that is not a whole int, such as 1.5.
    setStatus(apiCode, json.value(QStringLiteral("api")).toInt(-1));
    setStatus(status, TOVRA_STATUS_OK);
    const QJsonObject fields = json.value(QStringLiteral("fields")).toObject();
    CFMutableDictionaryRef out = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        CFStringRef k = newString(it.key());
        CFTypeRef v = cfOfJson(it.value());
        // The dictionary retains what it stores, so the references held here are released on both
        // paths.
        if (k && v)
            CFDictionarySetValue(out, k, v);
        release(k);
        release(v);
    }
    return out;
}

// Packs the two parts with nodeKeyMember, as tovraCommitRegistration does for ePrivateKey, but
// without encrypting the result; the caller gets it in that plain form and must release it.
CFDataRef tovraNodeKeyStoredForm(CFDataRef privateKey, CFDataRef signature)
{
    QByteArray member = nodeKeyMember(bytesOf(privateKey), bytesOf(signature));
    CFDataRef out = newData(member);
    member.fill('\0');
    return out;
}

} // extern "C"
