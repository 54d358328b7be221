#pragma once

#include <QString>

namespace TovraCore {

// The attributes of one message that devices of an account keep in step: its starred flag.
struct TovraMessageAttributes
{
    TovraMessageAttributes() = default;
    TovraMessageAttributes(const QString &messageID_, bool isStarred_)
        : messageID(messageID_)
        , isStarred(isStarred_)
    { }

    bool operator==(const TovraMessageAttributes &other) const
    {
        return messageID == other.messageID && isStarred == other.isStarred;
    }
    bool operator!=(const TovraMessageAttributes &other) const { return !(*this == other); }

    QString messageID;
    bool isStarred = false;
};

} // namespace TovraCore
