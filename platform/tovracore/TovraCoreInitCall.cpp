// The call-initiation text and reply ("/initCall.php"), a session request sealed under the server
// session key.

#include "platform/tovracore/TovraCoreInternal.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace tvc;

namespace {

// The participants' names, normalised; empty texts and other values are left out.
QJsonArray namesOf(CFArrayRef array)
{
    // Order and duplicates are kept. Entries that are null, not strings or empty once normalised
    // are skipped, so the result can be shorter than the input; a null array gives an empty list.
    QJsonArray out;
    const CFIndex count = array ? CFArrayGetCount(array) : 0;
    for (CFIndex i = 0; i < count; ++i) {
        const auto value = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(array, i));
        // The type id is checked before the cast to CFStringRef, because the array may hold any CF
        // type.
        if (!value || CFGetTypeID(value) != CFStringGetTypeID())
            continue;
        const QString name = normalisedName(textOf(static_cast<CFStringRef>(value)));
        if (!name.isEmpty())
            out.append(name);
    }
    return out;
}

} // namespace

extern "C" {

CFStringRef activeSessionGetInitCallString(TovraSessionCtx *ctx, CFArrayRef userIds, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QJsonArray users = namesOf(userIds);
    // A call needs at least one usable name: a list holding just a number ends here with the
    // validation status and nothing is sealed.
    if (users.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    QJsonObject request { { QStringLiteral("op"), QStringLiteral("initCall") } };
    request.insert(QStringLiteral("users"), users);
    return sealedRequestString(*s, request, status);
}

CFStringRef activeSessionGetInitCallResultJSON(
    TovraSessionCtx *ctx, CFDataRef reply, int *refused, int *status)
{
    // Cleared before the reply is opened, so a reply that fails to open is not reported as a
    // refusal.
    setStatus(refused, 0);
    QJsonObject json;
    if (!openSessionReply(ctx, reply, status, &json))
        return nullptr;
    setStatus(status, TOVRA_STATUS_OK);
    const QJsonValue state = json.value(QStringLiteral("state"));
    // A refusal is not an error of this call: status stays OK, refused becomes 1 and the result is
    // NULL. A missing or non-numeric "api" reads as -1 and is refused too, as is an answer whose
    // "state" is no object.
    if (json.value(QStringLiteral("api")).toInt(-1) != 0 || !state.isObject()) {
        setStatus(refused, 1);
        return nullptr;
    }
    // Just "state" is passed on; the other members of the reply are dropped.
    const QJsonObject out { { QStringLiteral("state"), state } };
    return newString(QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact)));
}

} // extern "C"
