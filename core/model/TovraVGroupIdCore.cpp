// Core-library adapter of the conversation ids: the library derives a conversation's id from the
// core records of its members.

#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "platform/tovracore/TovraCore.h"

QString generateVGroupID(const QList<TovraCore::TovraUser *> &users, bool isRoom, int *status)
{
    int local = 0;
    int *st = status ? status : &local;
    *st = 0;
    CFMutableArrayRef records = CFArrayCreateMutable(nullptr, 0, nullptr);
    for (TovraCore::TovraUser *user : users) {
        TovraUserStorage *record = TovraCore::TovraUser::exportUserStorage(user, false);
        if (!record) {
            TovraUserStorageFreeArray(records);
            *st = TOVRA_STATUS_VALIDATION;
            return {};
        }
        CFArrayAppendValue(records, record);
    }
    CFStringRef id = activeSessionGenerateVGroupID(activeSessionContext(), records, isRoom, st);
    TovraUserStorageFreeArray(records);
    return cfStringToQString(id, true);
}
