// Core-library adapter of the signed-in user: the session's user name and the session's own user
// record.

#include "core/model/TovraModelCore.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "platform/tovracore/TovraCore.h"

namespace TovraCore::ModelCore {

// True means that a session context exists; the name can still come out empty. A null name just
// tests for the session.
bool sessionUserName(QString *name)
{
    TovraSessionCtx *ctx = activeSessionContext();
    if (!ctx)
        return false;
    int status = 0;
    const QString value = cfStringToQString(activeSessionGetUsername(ctx, &status), true);
    if (name)
        *name = value;
    return true;
}

TovraUser *importSessionSelfUser()
{
    TovraSessionCtx *ctx = activeSessionContext();
    if (!ctx)
        return nullptr;
    int status = 0;
    TovraUserStorage *record = activeSessionGetSelfUser(ctx, &status);
    if (!record)
        return nullptr;
    // The import has to finish reading the record before it is freed below, and its result is
    // handed on unchanged, null included.
    TovraUser *user
        = TovraUser::importUserStorage(record, false, false, false, false, false, false);
    TovraUserStorageFree(&record);
    return user;
}

} // namespace TovraCore::ModelCore
