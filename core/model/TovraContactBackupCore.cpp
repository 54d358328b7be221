// Core-library adapter of the contact backup: the backup blob, its request strings and the reading
// of a backup reply.

#include "core/model/TovraModelCore.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraCFRef.h"
#include "platform/tovracore/TovraCore.h"

namespace TovraCore::ModelCore {

namespace {

// Lets callers pass null for the status: the library then writes into local, which belongs to the
// caller's frame because the returned pointer must stay valid after this function ends. The zero
// gives later tovraIsError checks a defined value even if the library writes nothing.
int *statusOut(int *status, int &local)
{
    int *out = status ? status : &local;
    *out = 0;
    return out;
}

} // namespace

QByteArray contactBackupUploadData(const QList<TovraUser *> &users, qint64 time, int *status)
{
    int local;
    int *st = statusOut(status, local);
    CFArrayRef storages = TovraUser::exportUserStorageArray(users, false, true);
    // Without this status the caller would get an empty blob together with 0, which reads as
    // success.
    if (!storages) {
        *st = TOVRA_STATUS_VALIDATION;
        return {};
    }
    const auto timeNumber = cfOwn(cfNumberFromLongLong(time));
    TovraContactBackup *backup
        = activeSessionCreateBackup(activeSessionContext(), storages, timeNumber.get(), st);
    QByteArray blob;
    // A backup object can come back together with an error status, so both are tested before the
    // upload data is requested. The object is freed below in either case.
    if (backup && !tovraIsError(*st))
        blob = cfDataToQByteArray(
            activeSessionGetBackupUploadData(activeSessionContext(), st, backup), true);
    if (backup)
        freeTovraBackup(backup);
    // The storages are kept until the backup made from them has been freed.
    TovraUserStorageFreeArray(storages);
    return blob;
}

QString contactBackupRequestString(const QByteArray &blob, qint64 time, int userCount, int *status)
{
    int local;
    int *st = statusOut(status, local);
    const auto blobData = cfOwn(qByteArrayToCFData(blob));
    const auto timeNumber = cfOwn(cfNumberFromLong(long(time)));
    const auto countNumber = cfOwn(cfNumberFromInt(userCount));
    CFStringRef text = activeSessionSetBackupString(
        activeSessionContext(), blobData.get(), st, timeNumber.get(), countNumber.get());
    return cfStringToQString(text, true);
}

QString contactRestoreRequestString(int *status)
{
    int local;
    int *st = statusOut(status, local);
    CFStringRef text = activeSessionGetBackupString(activeSessionContext(), st);
    return cfStringToQString(text, true);
}

ContactBackupReply processContactBackupReply(const QByteArray &reply, int *errorCode, int *status)
{
    int local;
    int *st = statusOut(status, local);
    // Starts at -1 so that a reply for which the library sets no code is not taken for the good
    // code 0.
    int code = -1;
    const auto replyData = cfOwn(qByteArrayToCFData(reply));
    TovraContactBackup *backup
        = tovraProcessBackupResult(activeSessionContext(), replyData.get(), &code, st);
    // Handed out before the null check, so the caller gets the code even when there is no backup.
    if (errorCode)
        *errorCode = code;
    ContactBackupReply result;
    if (!backup)
        return result;
    result.present = true;
    // The version and the users belong to the backup, so the number is read without being released
    // (false), and both are converted before freeTovraBackup.
    result.version = int(cfNumberToLongLong(backup->version, false));
    result.users = TovraUser::fromUserStorageArray(backup->users, true, true, false);
    freeTovraBackup(backup);
    return result;
}

} // namespace TovraCore::ModelCore
