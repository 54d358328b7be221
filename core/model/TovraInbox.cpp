/*
 * Builds received-message records from decoded values, a pending-stub row or a full table row, and
 * supplies their cleanup time and headers. Each constructor fills the message fields first and
 * resolves the sender afterwards. The header methods then put that user's name before the base
 * class's text, or nothing when no user is known.
 */
#include "core/model/TovraInbox.h"

#include "core/model/TovraModelLog.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"

#include <QDebug>

namespace TovraCore {

TovraInbox::TovraInbox(qint32 state_, bool resolveSender, const QString &msgID_,
    const QString &vGroupID_, qint32 type_, qint32 readTimestamp_, qint32 timestamp_, qint32 usec_,
    const QString &senderAppID_, const QString &senderUserID_, qint64 seqNumber_)
{
    initDecoded(state_, msgID_, vGroupID_, type_, readTimestamp_, timestamp_, usec_, senderAppID_,
        senderUserID_, seqNumber_);
    if (resolveSender)
        setSender(senderUserID_, senderAppID_);
}

TovraInbox::TovraInbox(qint32 state_, bool resolveSender, const QSqlQuery &query)
{
    // Has to run before setSender, which is given the sender members of this record rather than
    // constructor arguments.
    initFromStubRow(state_, query);
    if (resolveSender)
        setSender(senderUserID, senderAppID);
}

TovraInbox::TovraInbox(
    qint32 defaultState, const QSqlQuery &query, const MessageColumnIndexes &columns)
{
    // An orphan stops here, so its sender is not resolved either.
    if (!initFromRow(defaultState, query, columns))
        return;
    setSender(senderUserID, senderAppID);
    parseBody(false);
}

// The converted outbox of a synced copy is not released here: the pipeline stores and lists it in
// the inbox's place, and whoever does not take it over calls releaseConvertedOutbox.
TovraInbox::~TovraInbox() = default;

qint32 TovraInbox::getCleanupTime()
{
    // Without a ttl the answer is 0, whatever destructTime holds. With a ttl, a destructTime of -1
    // and a timestamp of 1000 give 1001; that value is returned but not stored.
    qint32 time = ttl != 0 ? destructTime : 0;
    if (time < 0) {
        qCDebug(lcModel) << "ERROR: Cannot decode destruct time (in getCleanupTime()), Error = "
                         << time;
        time = timestamp + 1;
    }
    return time;
}

void TovraInbox::setCleanupTime(qint32 time)
{
    destructTime = time;
    dirty = true;
    Save();
    lowerConvoCleanupTime(time);
}

QString TovraInbox::getHeader()
{
    TovraUser *user = getSenderUser();
    const QString name = user ? user->getUserName() : QString();
    return name + QStringLiteral(" - ") + TovraMessage::getHeader();
}

QString TovraInbox::getTwoLineHeader()
{
    TovraUser *user = getSenderUser();
    const QString name = user ? user->getUserName() : QString();
    return name + QStringLiteral("\n") + TovraMessage::getTwoLineHeader();
}

void TovraInbox::releaseConvertedOutbox()
{
    if (!convertedOutbox)
        return;
    convertedOutbox->reap();
    convertedOutbox = nullptr;
}

} // namespace TovraCore
