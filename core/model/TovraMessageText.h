#pragma once

#include <QByteArray>
#include <QString>

class MessageBody;
class MessageBody_Text;

namespace TovraCore {

class TovraConvo;

// What a message shows of its text body, and the body of a new text message. Holds no state;
// callable from any thread.
class TovraMessageText
{
public:
    // The HTML of a text body: every piece of text and every inserted name is escaped.
    static QString displayText(const MessageBody_Text &text, bool isInbox, bool *mentionsMe);
    static void addMentions(const QString &text, MessageBody_Text *textBody);
    // The serialized body of a new text message for the conversation; empty on failure.
    static QByteArray encodeTextBody(const QString &text, TovraConvo *convo);
    // The diagnostic line for a body that could not be serialized: the area's failure text with
    // the body's kind and sizes, never its text, names, comment or keys.
    static QString serializeFailureText(const char *area, const MessageBody &body);
};

} // namespace TovraCore
