/*
 * Shares the small steps of secure room handling: building member records, finding stored signing
 * keys, judging a send and storing a changed conversation. The functions keep no state of their
 * own and work on their arguments or on the signed-in user. The lookups and the send check turn a
 * missing self user, conversation or context into an empty value or false, while memberRecord and
 * saveAndAnnounce dereference their pointers and need real objects.
 */
#include "core/control/TovraSecureRoomSupport.h"

#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSessionRequests.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoMember.h"
#include "core/model/TovraRoomEventLog.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraConvoList.h"

#include <QDate>
#include <QLocale>

namespace TovraCore {
namespace RoomSupport {

QStringList splitIds(const QString &ids)
{
    return ids.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString todayText()
{
    // The C locale keeps the day and month names independent of the user's language settings.
    return QLocale::c().toString(QDate::currentDate(), QStringLiteral("ddd, MMM d, yyyy"));
}

TovraGroupControlMember memberRecord(TovraUser *user, const QByteArray &key)
{
    return TovraGroupControlMember(user->userId(), user->getUserName(), key);
}

TovraGroupControlMember selfMemberRecord()
{
    TovraUser *self = TovraUser::getSelfUser();
    // The signing key is passed even without a self user, so id and name can be empty beside it.
    return TovraGroupControlMember(self ? self->userId() : QString(),
        self ? self->getUserName() : QString(), tovraUserSigningKey());
}

QString selfUserName()
{
    TovraUser *self = TovraUser::getSelfUser();
    return self ? self->getUserName() : QString();
}

QByteArray storedMemberKey(TovraConvo *convo, TovraUser *user)
{
    const TovraConvoMember *record = convo ? convo->findConvoUser(user) : nullptr;
    return record ? record->userSigningKey() : QByteArray();
}

bool sendSucceeded(TovraSendContext *context)
{
    return context && context->succeeded() && context->hasOutbox();
}

void saveAndAnnounce(TovraConvo *convo)
{
    convo->dirty = true;
    convo->Save();
    TovraConvo::getConvoList()->emitChangedItem(convo);
}

// Callers give up the pointer in every case and must not use the event after this call.
void addEvent(TovraConvo *convo, DbMsgEvent *event)
{
    if (!event)
        return;
    if (!convo || !convo->addMsgEvent(event))
        delete event;
}

} // namespace RoomSupport
} // namespace TovraCore
