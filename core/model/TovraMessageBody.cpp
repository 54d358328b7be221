// A message's body: what the record shows of it, and the body of a new text message.

#include "core/model/TovraConvo.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraMessageText.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraSecureFileTransferMessage.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraUtil.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"

#include <QDebug>
#include <QRegularExpression>
#include <QVector>

#include <algorithm>

namespace TovraCore {

// Decodes bodyData into body and derives the shown fields from it. With save set, the row is
// written only in the branches that changed such a field.
void TovraMessage::parseBody(bool save)
{
    if (bodyData.isEmpty())
        return;
    if (!body)
        body = std::make_unique<MessageBody>();
    // On failure bodyText, files and msgFileName keep their old values. body already exists by
    // then, so a non-null messageBody() does not prove that parsing succeeded.
    if (!TovraWire::fromByteArray(bodyData, body.get())) {
        qCDebug(lcModel) << "TOVRA MESSAGE: Error - Protocol Buffer Parsing Error.";
        return;
    }
    switch (body->content_case()) {
    case MessageBody::kText:
        // Text that is already present is kept, and mentionsMe with it. To have both derived again
        // from a new body, bodyText must be empty before the call.
        if (bodyText.isEmpty()) {
            bool mentioned = false;
            bodyText = displayText(body->text(), isInbox(), &mentioned);
            mentionsMe = mentioned;
            if (save) {
                dirty = true;
                Save();
            }
        }
        break;
    case MessageBody::kFile: {
        files = TovraSecureFileTransferMessage(body->file()).files();
        // The first file names the whole message; with an empty list the previous msgFileName
        // stays.
        if (!files.isEmpty())
            msgFileName = TovraUtil::filterIllegalCharacters(files.first().name);
        // A file message carries no text of its own, so any earlier text is dropped.
        bodyText = QString();
        if (save) {
            dirty = true;
            Save();
        }
        break;
    }
    // These kinds have nothing to show, but the parsed content stays available through
    // messageBody().
    case MessageBody::kKeyVerify:
    case MessageBody::kControl:
    case MessageBody::kCallmessage:
        break;
    default:
        qCDebug(lcModel) << "TOVRA MESSAGE: Error - Protocol Buffer Unknown Message Type.";
        break;
    }
}

QString TovraMessage::displayText(const MessageBody_Text &text, bool isInbox, bool *mentionsMe)
{
    return TovraMessageText::displayText(text, isInbox, mentionsMe);
}

void TovraMessage::addMentions(const QString &text, MessageBody_Text *textBody)
{
    TovraMessageText::addMentions(text, textBody);
}

QByteArray TovraMessage::encodeTextBody(const QString &text, TovraConvo *convo_)
{
    return TovraMessageText::encodeTextBody(text, convo_);
}

void TovraMessage::dumpMessage()
{
    // Message text and keys never go to the diagnostics.
    qCDebug(lcModel) << "MESSAGE id:" << id << "msgID:" << getMsgID() << "vGroupID:" << vGroupID
                     << "type:" << messageTypeName(type) << "state:" << stateName(state)
                     << "timestamp:" << timestamp << "usec:" << usec << "ttl:" << ttl
                     << "bor:" << bor << "destructTime:" << destructTime << "read:" << isRead
                     << "sender:" << senderUserID << senderAppID;
}

} // namespace TovraCore
