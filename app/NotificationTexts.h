#pragma once

#include <QString>
#include <QStringList>

// The texts of the new-message notices: the unread summary and the notice for one message.
namespace NotificationTexts {

// What a notice for one message is made of, read from the message and its conversation.
struct MessageFacts
{
    int convoType = 0; // 0 one-to-one, 1 room, 2 group
    int messageType = 0; // 1000 text, 6000 file
    QString sender; // display name, else user name; empty: no sender
    QString convoName; // room or group title
    bool muted = false;
    bool mentionsMe = false; // the message is flagged as mentioning the own user
    QString body;
    QStringList mentionNames; // the own user's mention names, the keyword for everyone last
    bool screenshot = false; // the first file is a screenshot
};

// The summary without a given message: empty when nothing is to be shown (no unread message and
// the main window is active).
QString unreadSummary(int unreadTotal, bool mainWindowActive);

// The notice for one message; empty when the message gives none.
QString messageNotice(const MessageFacts &facts);

// Desktop notification servers that announce "body-markup" render a subset of HTML in a body:
// the text is escaped for those, so that a message cannot bring its own markup or links.
QString notificationBody(const QString &text, bool serverRendersMarkup);

} // namespace NotificationTexts
