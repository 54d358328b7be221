/*
 * Reads and removes the two files of the remembered password, and offers that, together with the
 * sign-in policy and the session's key cache, to the settings store through one shared object. A
 * read needs both files; when they yield no password, the reader calls the remover, which also
 * touches the active session.
 */
#include "app/wiring/TovraRememberedPassword.h"

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSessionPassword.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraSettings.h"
#include "core/store/TovraMachineIdentity.h"

#include <QFile>
#include <QPointer>

namespace {

const QString kCacheKeyFile = QStringLiteral("pcc.tvr");
const QString kCacheCipherFile = QStringLiteral("pcd.tvr");

// False only when the file cannot be opened. An empty file succeeds with an empty array, which the
// caller treats differently from a missing one.
bool readWhole(const QString &name, QByteArray *out)
{
    QFile file(runtimeDataFilePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *out = file.readAll();
    return true;
}

class ControllerSettingsSources : public TovraSettingsSources
{
public:
    bool alwaysReauthenticate() override
    {
        EnvironmentMgr *environment = runtimeEnvironmentMgr();
        return environment && environment->alwaysReauthenticate();
    }
    bool is2FAEnabled() override
    {
        EnvironmentMgr *environment = runtimeEnvironmentMgr();
        return environment && environment->is2FAEnabled();
    }
    void watchAlwaysReauthenticate(QObject *receiver, std::function<void()> handler) override
    {
        // Without an environment manager nothing is connected and the handler is dropped.
        // Otherwise the receiver is the connection's context: destroying it ends the connection.
        if (EnvironmentMgr *environment = runtimeEnvironmentMgr())
            QObject::connect(environment, &EnvironmentMgr::signalAlwaysReauthenticateChanged,
                receiver, std::move(handler));
    }
    QString readRememberedPassword() override { return tovraReadRememberedPassword(); }
    void removeRememberedPassword() override { tovraRemoveRememberedPassword(); }
    QString databaseKeyFromCache() override
    {
        return TovraCore::TovraSession::databaseKeyFromCache();
    }
};

} // namespace

QString tovraReadRememberedPassword()
{
    QByteArray key;
    QByteArray cipher;
    // When only one file is missing, the other stays on disk: this return comes before the
    // clean-up below.
    if (!readWhole(kCacheKeyFile, &key) || !readWhole(kCacheCipherFile, &cipher))
        return {};
    int status = 0;
    // An empty half cannot be decrypted, so the cache is not asked and the pair goes straight to
    // removal.
    const QString password = key.isEmpty() || cipher.isEmpty()
        ? QString()
        : tovraPasswordFromCache(TovraMachineIdentity::userSid(), key, cipher, &status);
    if (password.isEmpty())
        tovraRemoveRememberedPassword();
    return password;
}

void tovraRemoveRememberedPassword()
{
    // Called for its effect alone; the returned value is not used.
    if (TovraCore::TovraSession *session = TovraCore::TovraSession::activeSession())
        session->sessionTimeout();
    QFile::remove(runtimeDataFilePath(kCacheCipherFile));
    QFile::remove(runtimeDataFilePath(kCacheKeyFile));
}

TovraSettingsSources *tovraControllerSettingsSources()
{
    // Built on the first call and kept until the process ends; callers must not delete it.
    static ControllerSettingsSources sources;
    return &sources;
}
