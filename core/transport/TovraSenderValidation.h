#pragma once

#include <QString>
#include <QVariant>

class TovraUserValidateUpdate;

// What a sender validation of the switchboard carries for the commit worker, kept on the
// validation context by value: the msgID of the message whose arrival issued it (the message
// itself may be gone by the time the answer comes back), and whether a room member's signing key
// differed.
namespace TovraSenderValidation {

inline constexpr const char *kIssuerMsgId = "tovraIssuerMsgId";
inline constexpr const char *kKeyMismatch = "tovraKeyMismatch";

template <class Context> void setIssuer(Context *context, const QString &msgId, bool keyMismatch)
{
    context->setProperty(kIssuerMsgId, msgId);
    context->setProperty(kKeyMismatch, keyMismatch);
}

template <class Context> QString issuerMsgId(const Context *context)
{
    return context->property(kIssuerMsgId).toString();
}

template <class Context> bool keyMismatch(const Context *context)
{
    return context->property(kKeyMismatch).toBool();
}

} // namespace TovraSenderValidation
