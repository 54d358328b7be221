/*
 * Fills memory from the local store in a single local pass, with no reply to wait for. Users come
 * first, then the message cleanup, then the conversations, so rows dropped by the cleanup are gone
 * before conversations are read.
 */
#include "core/api/TovraDatabaseLoadContext.h"

#include "core/api/TovraApiLog.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraMessageMaintenance.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraStoreHost.h"

#include <QDebug>

TovraDatabaseLoadContext::TovraDatabaseLoadContext(bool dump)
    : TovraRequestContext(RequestDatabaseLoad, 0, RequestNone)
    , dump(dump)
{ }

bool TovraDatabaseLoadContext::processLocal()
{
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": loading users and devices.");
    TovraCore::TovraUser::loadAllUsers(dump);
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": cleaning up expired messages.");
    TovraMessageMaintenance::deleteExpiredMessages();
    TovraStoreHost *host = storeHost();
    // Stubs survive only when a host exists and reports legacy download; without a host they are
    // deleted as in the non-legacy case.
    if (!host || !host->legacyDownload()) {
        qCDebug(lcApi).noquote() << typeName()
                + QStringLiteral(": cleaning up undownloaded inbox messages (non-legacy mode).");
        TovraDBAdapter::deleteInboxMessageStubs();
    }
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": loading convos.");
    TovraCore::TovraConvo::loadAllConvos(dump);
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": load complete.");
    finish();
    return true;
}

void TovraDatabaseLoadContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}
