#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// The small decisions of the front-end controller's commands, apart from the objects they act on
// so that each can be checked on its own. Pure functions; any thread.
namespace FrontCommandRules {

// The sign-in progress in percent for done of total downloaded messages; no value when the
// progress stays as it is (nothing done yet, or a batch of 100 messages or fewer).
std::optional<int> downloadProgress(int done, int total);

// The centred square of a picture: a wider picture loses (width - height) / 2 on the left, a
// taller one (height - width) / 2 on top.
QRect centredSquare(const QSize &size);

// A new own picture: the centred square, scaled (smoothly) to 200 pixels high.
QImage squareProfilePicture(const QImage &picture);

// The address to invite: trimmed and in lower case; empty when nothing is to be sent (empty, or
// the signed-in user's own user name in any letter case).
QString inviteAddress(const QString &typed, const QString &selfUserName);

// Comma-separated ids without empty parts, case kept.
QStringList splitIds(const QString &ids);

// The moderators of a room as sent: the given ids, with the signed-in user's id appended when it
// is not one of them (whole ids compared).
QStringList withSelf(const QStringList &ids, const QString &selfId);

// What an incoming message raises: whether the tray notification is called at all, and with
// show true (and the message) or false (only the unread indication is refreshed).
struct InboxNotification
{
    bool call = false;
    bool show = false;
};
InboxNotification inboxNotification(bool hasActiveConvo, bool hasMessage, bool messageInActive,
    bool mainWindowActive, bool listsReady);

// A burn-on-read time as stored: never above the network's maximum (below 1: the network sets
// none), whether or not the conversation has an expiry.
int cappedBurnOnRead(int chosen, int networkMaximum);

// The id at index of the offered screens or windows; 0 outside the list.
template <class List> auto shareId(const List &ids, int index) -> typename List::value_type
{
    if (index < 0 || index >= int(ids.size()))
        return typename List::value_type {};
    return ids.at(index);
}

// Only web and mail links are handed to the desktop.
bool isOpenableLink(const QString &url);

} // namespace FrontCommandRules
