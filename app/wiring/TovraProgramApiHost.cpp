#include "app/wiring/TovraProgramApiHost.h"

#include "app/wiring/TovraBackupValidation.h"
#include "core/api/TovraOnlineCheck.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSocketRequestContext.h"
#include "core/api/TovraUserProfileContexts.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/TovraKeyVerificationMgr.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoBackup.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"

#include <QPointer>

#include <memory>

using TovraCore::TovraSession;

TovraRequestContext *TovraProgramApiHost::makeProfileRequest(
    TovraCore::TovraUser *user, TovraProfileJobContext *job)
{
    // The worker numbers, builds and sends it, and deletes it after its reply.
    return user ? new TovraUserProfileGetContext(user, job) : nullptr;
}

QList<TovraCore::TovraUser *> TovraProgramApiHost::usersNeedingValidation()
{
    // The members come from the signed-in account's conversations; without a session there are
    // none to ask about.
    if (!TovraSession::hasActiveContext())
        return {};
    return usersMissingSigningKey();
}

TovraRequestContext *TovraProgramApiHost::makeBackupValidation(
    const QList<TovraCore::TovraUser *> &users)
{
    // The worker runs it, reads its outcome and deletes it.
    return users.isEmpty() ? nullptr : new TovraBackupValidation(users);
}

bool TovraProgramApiHost::contactBackupPending()
{
    const TovraSessionHold hold; // asked by the task thread; the session may be closing
    TovraCore::TovraContactMan *manager = hold ? hold.session()->contactMan() : nullptr;
    return manager && manager->backupPending();
}

bool TovraProgramApiHost::handleRequest(TovraTaskThread *, TovraRequestContext *)
{
    // Nothing of the program is left to hand on: what reaches this point is an HTTP request, and
    // every such context builds its own request and reads its own reply. The worker itself runs
    // the sign-in phases (through the context's steps), the backup gates, the local requests and
    // the socket sessions, and the registration contexts post their next stage themselves.
    // Declining leaves each context to the worker's plain road.
    return false;
}

bool TovraProgramApiHost::openSocketSession(TovraTaskThread *, TovraRequestContext *context)
{
    auto *socket = qobject_cast<TovraSocketRequestContext *>(context);
    if (!socket)
        return false; // the worker ends it: there is no session to open
    // The socket, its keep-alive timer and its reconnections belong to the context's own thread.
    return QMetaObject::invokeMethod(
        socket, &TovraSocketRequestContext::slotOpenSession, Qt::QueuedConnection);
}

bool TovraProgramApiHost::hasActiveSession()
{
    return TovraSession::hasActiveContext();
}

bool TovraProgramApiHost::encryptServerSessionBytes(const QByteArray &plain, QByteArray *cipher)
{
    return TovraSession::encryptServerSessionBytes(plain, cipher);
}

bool TovraProgramApiHost::decryptServerSessionBytes(const QByteArray &cipher, QByteArray *plain)
{
    return TovraSession::decryptServerSessionBytes(cipher, plain);
}

QString TovraProgramApiHost::userNameHash()
{
    return TovraSession::contextUserNameHash();
}

QString TovraProgramApiHost::contextAppId()
{
    return TovraSession::contextAppId();
}

QString TovraProgramApiHost::contextDevId()
{
    return TovraSession::contextDevId();
}

QString TovraProgramApiHost::sessionAppId()
{
    const TovraSessionHold hold;
    return hold ? hold.session()->appId() : QString();
}

bool TovraProgramApiHost::networkIsOnline(QNetworkConfigurationManager *&manager, QObject *parent)
{
    return tovraBearerIsOnline(manager, parent);
}

bool TovraProgramApiHost::postponeVerification(TovraNotNowVerificationContext *context)
{
    using TovraCore::TovraKeyVerificationMgr;
    TovraKeyVerificationMgr *manager = runtimeKeyVerificationMgr();
    if (!manager || !context)
        return false;
    // Queued both ways: the manager and the data model belong to the manager's thread, the
    // context to the task worker's.
    auto heard = std::make_shared<QMetaObject::Connection>();
    *heard = QObject::connect(
        manager, &TovraKeyVerificationMgr::signalRequestCompleted, context,
        [heard, context] {
            QObject::disconnect(*heard);
            context->slotVerificationResponse();
        },
        Qt::QueuedConnection);
    QPointer<TovraNotNowVerificationContext> guard(context);
    const QString vGroupID = context->vGroupID;
    QMetaObject::invokeMethod(manager, [manager, vGroupID, heard, guard] {
        TovraCore::TovraConvo *convo = TovraCore::TovraConvo::findConvo(vGroupID);
        if (convo && manager->postponeVerification(convo))
            return;
        QObject::disconnect(*heard);
        if (guard)
            QMetaObject::invokeMethod(guard.data(), [guard] {
                if (guard)
                    guard->slotVerificationRefused();
            });
    });
    return true;
}

void TovraProgramApiHost::updateRoomSigningKeys(const QString &userIdHash)
{
    TovraCore::TovraKeyVerificationMgr *manager = runtimeKeyVerificationMgr();
    if (!manager || userIdHash.isEmpty())
        return;
    QMetaObject::invokeMethod(manager, [manager, userIdHash] {
        manager->updateRoomSigningKeys(TovraCore::TovraUser::findInList(userIdHash));
    });
}
