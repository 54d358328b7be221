/*
 * Turns request type and sync reason numbers into translated names for log text. Two constant
 * tables hold the English source strings, marked for extraction but not yet translated, and the
 * number itself is the table index. Each lookup checks its argument first, then translates the
 * entry at the time of the call, so the result follows the translators installed at that moment.
 * Numbers without a name share one fallback word. Nothing here changes after initialisation, so
 * calls depend on no earlier call.
 */
#include "core/api/TovraRequestTypes.h"

#include <QCoreApplication>

namespace {

// Index = request type; null entries have no name.
const char *const kTypeNames[] = {
    nullptr,
    QT_TRANSLATE_NOOP("TovraRequestContext", "MESSAGE SEND"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "MESSAGE CHECK"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "MESSAGE DOWNLOAD"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "USER LOGIN"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "USER VALIDATION SEARCH"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "USER VALIDATION UPDATE"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "USER KEY UPDATE"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "USER PROFILE SET"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "USER PROFILE GET"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "CONVO BACKUP"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "CONVO RESTORE"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "CONTACT BACKUP"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "CONTACT RESTORE"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "USER PROPERTY SET SYNC"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "USER PROPERTY SET PRIVACY"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "TERMINATE ACCOUNT"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "LINK EXTERNAL ID"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "VERIFY EXTERNAL ID"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "ACCOUNT INFO GET"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "INIT CALL"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "SYNC MSG STATE"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "WHITE LIST SET"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "WHITE LIST GET"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "DEVICE SUSPEND"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "VERIFICATION DATA SET"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "VERIFICATION DATA GET"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "CONTACT VALIDATE"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "REGISTER USER"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "REGISTER CHECK"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "REGISTER CHECK GET SALT"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "DIRECTORY GET"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "INVITE USERS"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "PROVISION USER"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "NETWORK INFO GET"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "NETWORK INVITES GET"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "NETWORK JOIN"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "NETWORK REFUSE"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "CHANGE PASSWORD"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "ROTATE KEY"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "DATABASE LOAD"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "CONTACT MANAGEMENT"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "CONTACT CREATE"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "NOTNOW VERIFICATION"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "GET QR CODE"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "CONFIRM 2FA"),
    nullptr, // 46: the directory search has no name
    QT_TRANSLATE_NOOP("TovraRequestContext", "MIGRATE TO 117"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "OIDC DISCOVERY"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "OIDC GET INFO"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "OIDC PROVISION USER"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "REG CREATE ACCOUNT"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "REG RESET ACCOUNT"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "REG GET SALT"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "REG ACCOUNT AUTH"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "REG LEGACY MIGRATION"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "REG ADD DEVICE"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "REQUEST NEW DEVICE"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "PUSH NEW DEVICE"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "GET USER STATUS"),
};
// Types run from 0 to 59, so the table must hold 60 entries, the null ones included. This catches
// a missing or surplus entry but not two swapped ones: an entry's position alone ties it to its
// type.
static_assert(sizeof(kTypeNames) / sizeof(kTypeNames[0]) == RequestLastType + 1,
    "one entry per request type");

// Index = sync reason, 0 to 9, without gaps or null entries. No assertion ties this table to the
// enum, so a new reason needs its string at the matching position as well as a new upper bound in
// syncReasonName.
const char *const kSyncReasonNames[] = {
    QT_TRANSLATE_NOOP("TovraRequestContext", "ON NORMAL"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "ON LOGIN"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "ON LOGIN SYNC START"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "ON LOGIN SYNC END"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "ON WAKE"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "ON RECOVERY"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "ON FLUSH WITH ACK"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "ON FLUSH NO ACK"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "ON SENDER VALIDATION"),
    QT_TRANSLATE_NOOP("TovraRequestContext", "NOT AVAILABLE"),
};

// Shared by both lookups, so an unnamed request type and an out-of-range reason read the same.
QString unknownName()
{
    // The context string must equal the one in the tables' markers, since Qt looks a translation
    // up by context and source text together; with no match it returns the English text.
    return QCoreApplication::translate("TovraRequestContext", "Unknown");
}

} // namespace

// Takes a plain int, so a number outside the enum is answered rather than being undefined
// behaviour.
QString requestTypeName(int type)
{
    // The range tests must come before the table read, which would otherwise run out of bounds.
    // For example, 60 and -1 stop at the range, while 46 is within it and falls to the null test.
    if (type < 0 || type > RequestLastType || !kTypeNames[type])
        return unknownName();
    return QCoreApplication::translate("TovraRequestContext", kTypeNames[type]);
}

QString syncReasonName(int reason)
{
    // Reasons need no null test because every slot is filled: 9 still gives "NOT AVAILABLE", 10
    // gives the fallback.
    if (reason < SyncOnNormal || reason > SyncNotAvailable)
        return unknownName();
    return QCoreApplication::translate("TovraRequestContext", kSyncReasonNames[reason]);
}
