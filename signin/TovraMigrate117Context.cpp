/*
 * Draws a new refresh key, tells it to the server under the account's seed and stores it once the
 * server has agreed. checkPreconditions must run first, because makeRequest builds its text from
 * the seed and newRefreshKey it leaves behind, and processResponse reaches the account through the
 * session it opened. The key is written to the account only in processResponse, after a reply with
 * code 0, so a refusal before that leaves the account as it was.
 */
#include "signin/TovraMigrate117Context.h"

#include "core/api/TovraApiLog.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSessionPassword.h"
#include "core/api/TovraStatusStrings.h"
#include "core/model/TovraAccount.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraMachineIdentity.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QMutexLocker>
#include <QRecursiveMutex>

TovraMigrate117Context::TovraMigrate117Context(const QString &password_, int clientVersion_)
    : TovraRequestContext(RequestMigrateTo117, 0, RequestNone)
    , password(password_)
    , clientVersion(clientVersion_)
{ }

TovraMigrate117Context::~TovraMigrate117Context()
{
    // Both secrets are overwritten before their memory is given back. fill() detaches a shared
    // QByteArray first, so another QByteArray sharing the key's data keeps its bytes.
    TovraDBAdapter::wipeString(password);
    newRefreshKey.fill('\0');
}

// Returns false so that a failing step can record status and text and leave in a single return
// statement.
bool TovraMigrate117Context::fail(const QString &text)
{
    status = -1;
    errorText = text;
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Error, ") + text;
    return false;
}

bool TovraMigrate117Context::checkPreconditions()
{
    newRefreshKey = tovraRandomKey();
    // The key itself is a secret: only its length goes to the log.
    qCDebug(lcApi).noquote() << QStringLiteral("refresh key length=") << newRefreshKey.size();
    if (newRefreshKey.isEmpty())
        return fail(tr("Migration failed, refresh key is empty!"));
    auto *account = new TovraCore::TovraAccount(1);
    // A constructor cannot return a failure, so the id is compared with the one asked for.
    if (account->id != 1) {
        delete account;
        return fail(tr("Migration failed, cannot create account!"));
    }
    // The account keeps its old refresh key until the server has accepted the new one.
    TovraCore::TovraSession::logout();
    auto *opened = new TovraCore::TovraSession(
        account, password, TovraMachineIdentity::userSid(), clientVersion);
    if (!opened->isActive()) {
        TovraDBAdapter::closeDatabase();
        // The text must be fetched before the session that holds the status is deleted.
        const QString text = TovraStatusStrings::statusText(opened->status());
        delete opened;
        delete account;
        return fail(text);
    }
    session = opened;
    seed = session->account()->wsSeed;
    if (seed.isEmpty())
        return fail(tr("Migration failed, seed is empty!"));
    return true;
}

bool TovraMigrate117Context::makeRequest()
{
    httpRequest = nullptr;
    qCDebug(lcApi, "makeRequest: migrate to 117");
    int coreStatus = 0;
    const QString text = tovraMigrationRequestString(seed, newRefreshKey, &coreStatus);
    // An empty text ends the test early, so makeSessionBody is never given one.
    if (text.isEmpty()
        || !makeSessionBody(endpointUrl(TovraEndpoint::Migrate117), text, coreStatus)) {
        qCDebug(lcApi).noquote() << typeName()
                + QStringLiteral(": Failure, Unable to construct a query for 117 migration ");
        return false;
    }
    return true;
}

bool TovraMigrate117Context::processResponse()
{
    int coreStatus = 0;
    const int code = tovraIntReplyCode(replyBody, &coreStatus);
    // Code 0 counts only when the reply itself could be read, hence both tests.
    if (coreStatus == TOVRA_STATUS_OK && code == 0) {
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request succeeded.");
        TovraCore::TovraAccount *account = session ? session->account() : nullptr;
        if (!account) {
            fail(tr("Migration failed, cannot update account!"));
            finish();
            return false;
        }
        QMutexLocker lock(&TovraDBAdapter::databaseMutex());
        account->refreshKey = newRefreshKey;
        account->wsSeed.clear();
        account->dirty = true;
        // A false from save() still counts as saved when the dirty flag was cleared; only false
        // with dirty still set is a failure.
        const bool saved = account->save() || !account->dirty;
        lock.unlock();
        if (!saved) {
            // The server already holds the new key: the account must not report success without
            // it, or the next sign-in would use a key the server dropped.
            fail(tr("Migration failed, cannot update account!"));
            finish();
            return false;
        }
        finish();
        return true;
    }
    // The account still holds its old key and its seed: the next sign-in tries again.
    status = -1;
    errorText = tr("Failed to migrate to new server version!");
    finish();
    return false;
}

void TovraMigrate117Context::emitCompleted()
{
    emit signalRequestCompleted(this);
}
