/*
 * Builds the wording of notices from plain facts, without touching models or windows.
 * messageNotice drops messages without a sender, then hands over to the group or the one-to-one
 * wording by conversation type. An empty string means that nothing is to be shown.
 * notificationBody is applied separately, when a text goes to the desktop server.
 */
#include "app/NotificationTexts.h"

#include <QCoreApplication>

namespace NotificationTexts {

namespace {

constexpr int kTextMessage = 1000;
constexpr int kFileMessage = 6000;

// Ignores case. Empty names are skipped because every body contains the empty string, which would
// turn each message into a mention.
bool mentionsByName(const MessageFacts &facts)
{
    const QString body = facts.body.toLower();
    for (const QString &name : facts.mentionNames) {
        if (!name.isEmpty() && body.contains(name.toLower()))
            return true;
    }
    return false;
}

QString groupNotice(const MessageFacts &facts)
{
    const QString in = facts.convoName;
    // Muting silences files and screenshots altogether. Names in the body are searched only here;
    // an unmuted conversation goes by the flag alone.
    if (facts.muted) {
        // A muted conversation still notifies a mention, by flag or by name.
        if (facts.messageType == kTextMessage && (facts.mentionsMe || mentionsByName(facts)))
            return facts.sender + QStringLiteral(" mentioned you in ") + in;
        return QString();
    }
    if (facts.messageType == kTextMessage) {
        return facts.sender
            + (facts.mentionsMe ? QStringLiteral(" mentioned you in ")
                                : QStringLiteral(" sent a message in "))
            + in;
    }
    if (facts.messageType == kFileMessage) {
        return facts.sender
            + (facts.screenshot ? QStringLiteral(" took a screenshot in ")
                                : QStringLiteral(" sent a file in "))
            + in;
    }
    return QString();
}

QString oneToOneNotice(const MessageFacts &facts)
{
    if (facts.messageType == kTextMessage)
        return QStringLiteral("You have a message from ") + facts.sender;
    if (facts.messageType == kFileMessage) {
        return facts.screenshot ? facts.sender + QStringLiteral(" took a screenshot")
                                : QStringLiteral("You have a file from ") + facts.sender;
    }
    return QString();
}

} // namespace

// With 1 unread the text is "You have 1 new message", with 3 it is "You have 3 new messages". An
// active window suppresses only the general text used when the count is 0.
QString unreadSummary(int unreadTotal, bool mainWindowActive)
{
    if (unreadTotal > 0) {
        return QStringLiteral("You have ") + QString::number(unreadTotal)
            + (unreadTotal == 1 ? QStringLiteral(" new message") : QStringLiteral(" new messages"));
    }
    if (mainWindowActive)
        return QString();
    return QCoreApplication::translate("tovraMain", "You have a new message");
}

QString messageNotice(const MessageFacts &facts)
{
    if (facts.sender.isEmpty())
        return QString();
    if (facts.convoType == 1 || facts.convoType == 2)
        return groupNotice(facts);
    return oneToOneNotice(facts);
}

// For a server that renders markup "a<b" becomes "a&lt;b"; any other server would show the entity
// literally, so it gets the text unchanged.
QString notificationBody(const QString &text, bool serverRendersMarkup)
{
    return serverRendersMarkup ? text.toHtmlEscaped() : text;
}

} // namespace NotificationTexts
