/*
 * Adapts the core library's calls to the function hooks through which the store reaches them.
 * Small wrappers convert between Qt and CoreFoundation values, and between the store's untyped
 * record pointer and the library's type. The installer then fills the gaps in three sets of hooks,
 * one set after another.
 */
#include "core/store/TovraCoreStoreBindings.h"

#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraAppContext.h"
#include "core/store/TovraDBKeyProvider.h"
#include "core/store/TovraPreRegistrationData.h"
#include "core/store/TovraStoreSession.h"
#include "platform/tovracore/TovraCore.h"

namespace {

// The stored handle alone is not enough: it stays set for a moment after the library ended it.
bool sessionActive()
{
    TovraSessionCtx *ctx = activeSessionContext();
    int status = 0;
    // The status must be exactly 1: a context returned with status 0 still counts as inactive.
    return ctx && activeSessionGetActiveContext(ctx, &status) && status == 1;
}

QString secureAlias(const QString &userName, int *status)
{
    int local = 0;
    // The library gets a valid status pointer even if the caller passed null, and it starts at 0
    // so no earlier result lingers.
    int *st = status ? status : &local;
    *st = 0;
    CFStringRef name = qStringToCFString(userName);
    CFStringRef alias = activeSessionGetSecureAlias(activeSessionContext(), st, name);
    // CFRelease must not be given null, so a failed conversion is skipped here.
    if (name)
        CFRelease(name);
    return cfStringToQString(alias, true);
}

// The record travels as void* through the store; the library's functions take its own type.
TovraPreRegistrationRecord *recordOf(void *record)
{
    return static_cast<TovraPreRegistrationRecord *>(record);
}

void preRegistrationInit(void **record)
{
    TovraPreRegistrationRecord *r = recordOf(*record);
    // The library takes the address of the pointer and can replace it, so a typed local is passed
    // and its final value is stored back in the caller's slot. The free and new-key wrappers do
    // the same.
    tovraPreRegistrationDataInit(&r);
    *record = r;
}

void preRegistrationFree(void **record)
{
    TovraPreRegistrationRecord *r = recordOf(*record);
    tovraPreRegistrationDataFree(&r);
    *record = r;
}

void preRegistrationNewKey(void **record)
{
    TovraPreRegistrationRecord *r = recordOf(*record);
    tovraPreRegistrationDataNewUserSigningKey(&r);
    *record = r;
}

QByteArray preRegistrationKeyHash(void *record)
{
    return cfDataToQByteArray(tovraPreRegistrationGetUserSigningKeyHash(recordOf(record)), true);
}

// Hook and Value are separate types so that a function address or a captureless lambda can convert
// to the hook's own type on assignment.
template <typename Hook, typename Value> void fillEmpty(Hook &hook, Value value)
{
    if (!hook)
        hook = value;
}

} // namespace

void installCoreStoreBindings()
{
    // This is a local copy: the filled hooks take effect only once setDBKeyProvider stores it. The
    // two sets below follow the same pattern.
    TovraDBKeyProvider keys = dbKeyProvider();
    fillEmpty(keys.databaseKeyFromPassword, &TovraAppContext::databaseKeyFromPassword);
    fillEmpty(keys.serverHash, &TovraAppContext::serverHash);
    fillEmpty(keys.decodeServerText, &TovraAppContext::decodeServerText);
    setDBKeyProvider(keys);

    TovraStoreSession session = storeSession();
    fillEmpty(session.sessionActive, &sessionActive);
    fillEmpty(session.secureAlias, &secureAlias);
    fillEmpty(session.encryptString, &TovraAppContext::activeSessionEncryptString);
    fillEmpty(session.decryptString, &TovraAppContext::activeSessionDecryptString);
    setStoreSession(session);

    TovraPreRegistrationApi api = preRegistrationApi();
    fillEmpty(api.init, &preRegistrationInit);
    fillEmpty(api.free, &preRegistrationFree);
    // A null record reports no signing key; the null test must come first because the field is
    // read directly.
    fillEmpty(api.hasUserSigningKey,
        [](void *record) { return record && recordOf(record)->userSigningKey; });
    fillEmpty(api.newUserSigningKey, &preRegistrationNewKey);
    fillEmpty(api.userSigningKeyHash, &preRegistrationKeyHash);
    setPreRegistrationApi(api);
}
