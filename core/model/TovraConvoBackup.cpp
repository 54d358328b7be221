/*
 * Turns the listed conversations into the core library's C backup records, and folds downloaded
 * records back into the conversation list. On the way out buildConvoUpload runs each conversation
 * through passesUploadChecks, then recordOf, and hands the array to the active session. On the way
 * in applyConvoDownload gives each entry to applyEntry, which resolves the user ids, then creates
 * or updates the conversation. The arrays built here do not own their records, so each record is
 * freed by hand. Users named in a backup have to be findable by id before the download is applied,
 * or they are left out.
 */
#include "core/model/TovraConvoBackup.h"

#include "core/model/DecodeResult.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraCFRef.h"
#include "core/store/TovraGlobalLists.h"
#include "platform/tovracore/TovraCore.h"

#include <QDebug>

#include <cstdlib>

using TovraCore::TovraConvo;
using TovraCore::TovraUser;

namespace {

// Problems reach the diagnostics only, as decode results with status -1.
void reportProblem(int errorType, const QString &vGroupID)
{
    TovraCore::DecodeResult result;
    result.status = -1;
    result.errorType = errorType;
    qCDebug(lcModel) << "CONVO BACKUP:" << TovraCore::decodeErrorText(result.errorType) << "status"
                     << result.status << vGroupID;
}

// The signed-in user and its clear id, looked up once per pass.
struct Self
{
    Self()
        : user(TovraUser::getSelfUser())
        , userId(user ? user->userId() : QString())
    { }
    // A user other than the signed-in one whose name is the signed-in user's id never goes into a
    // backup or comes from one.
    bool isCorrupt(TovraUser *other) const
    {
        // An empty userId (nobody signed in, or no readable id) switches the test off; otherwise
        // it would match users with an empty name.
        return other && other != user && !userId.isEmpty() && other->getUserName() == userId;
    }
    // Must stay declared before userId: members are initialised in declaration order, and userId's
    // initialiser reads user.
    TovraUser *user;
    QString userId;
};

QList<TovraConvo *> listedConvos()
{
    QList<TovraConvo *> convos;
    TovraConvoList *list = getConvoList();
    const QStringList keys = list->getKeys();
    // Each key is looked up again, and a look-up that yields no TovraConvo is skipped, because
    // dynamic_cast turns null or another type into null.
    for (const QString &key : keys) {
        if (auto *convo = dynamic_cast<TovraConvo *>(list->findItem(key)))
            convos.append(convo);
    }
    return convos;
}

// Builds a record the caller has to free with freeTovraConvoBackupInfo, or returns null. One
// unusable member drops the whole conversation, while one unusable moderator costs just the
// moderator list.
TovraConvoBackupInfo *recordOf(TovraConvo *convo, const Self &self)
{
    if (!convo || !convo->isValid())
        return nullptr;
    // Rooms and groups also carry the signed-in user, appended last: three valid users give a
    // memberCount of 4. A one-to-one record names just the other side.
    const bool withSelf
        = convo->convoType == TovraConvo::Room || convo->convoType == TovraConvo::Group;
    const QList<TovraUser *> members = convo->users();
    QVector<QPair<QString, QString>> pairs;
    int invalid = 0;
    for (TovraUser *member : members) {
        const QString id = member ? member->userId() : QString();
        // A member whose id cannot be read would make the core library refuse the whole upload.
        if (!member || self.isCorrupt(member) || id.isEmpty()) {
            ++invalid;
            continue;
        }
        pairs.append({ id, member->getUserName() });
    }
    if (withSelf) {
        if (!self.user || self.userId.isEmpty())
            ++invalid;
        else
            pairs.append({ self.userId, self.user->getUserName() });
    }
    if (invalid > 0) {
        qCDebug(lcModel) << "CONVO BACKUP: invalid users in convo, dropping from backup."
                         << convo->vGroupID;
        reportProblem(TovraConvoBackup::UploadCorruptMember, convo->vGroupID);
        return nullptr;
    }

    // The zeroed block matters: moderators is assigned further down only when the whole list is
    // good, and otherwise stays null.
    auto *record
        = static_cast<TovraConvoBackupInfo *>(std::calloc(1, sizeof(TovraConvoBackupInfo)));
    if (!record)
        return nullptr;
    record->type = convo->convoType;
    record->memberCount = pairs.size();
    // calloc may return null for zero elements, which the check below would take for a failed
    // allocation, so at least one element is requested.
    record->members = static_cast<TovraConvoMemberPair *>(
        std::calloc(size_t(qMax(1, pairs.size())), sizeof(TovraConvoMemberPair)));
    if (!record->members) {
        std::free(record);
        return nullptr;
    }
    for (int i = 0; i < pairs.size(); ++i) {
        // The converters return owned references. They pass to the record here, without cfOwn, and
        // live until the record is freed.
        record->members[i].userId = qStringToCFString(pairs.at(i).first);
        record->members[i].userName = qStringToCFString(pairs.at(i).second);
    }
    record->vGroupID = qStringToCFString(convo->vGroupID);
    record->lifetime = cfNumberFromInt(convo->destructTime);
    record->burnOnRead = cfNumberFromInt(convo->bor);
    record->title = qStringToCFString(convo->getVGroupTag());
    record->roomPurpose = qStringToCFString(convo->roomPurpose);

    const QList<TovraUser *> masters = convo->masters();
    if (!masters.isEmpty()) {
        auto moderators = cfOwn(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        bool corrupt = false;
        for (TovraUser *master : masters) {
            const QString id = master ? master->userId() : QString();
            if (!master || self.isCorrupt(master) || id.isEmpty()) {
                corrupt = true;
                break;
            }
            // The array's callbacks retain the string, so the temporary cfOwn can drop its own
            // reference at the end of the statement.
            CFArrayAppendValue(moderators.get(), cfOwn(qStringToCFString(id)).get());
        }
        if (corrupt) {
            qCDebug(lcModel)
                << "CONVO BACKUP: invalid moderators in convo, backing up without them."
                << convo->vGroupID;
            reportProblem(TovraConvoBackup::UploadCorruptModerator, convo->vGroupID);
        } else {
            // release() hands the array to the record. In the corrupt case it stays with its owner
            // and goes away, half filled, at the end of the block.
            record->moderators = moderators.release();
        }
    }
    return record;
}

// The upload's checks of one conversation; false when it stays out of the backup.
bool passesUploadChecks(TovraConvo *convo)
{
    // recordOf would also refuse a one-to-one conversation without users, through isValid, but
    // without reporting it; testing here first gets the problem into the diagnostics.
    if (convo->convoType == TovraConvo::OneToOne) {
        if (convo->users().isEmpty()) {
            qCDebug(lcModel) << "CONVO BACKUP: 1:1 convo with zero users, dropping from backup.";
            reportProblem(TovraConvoBackup::UploadOneToOneNoMembers, convo->vGroupID);
            return false;
        }
        if (convo->users().size() > 1) {
            qCDebug(lcModel) << "CONVO BACKUP: 1:1 convo with > 1 user, dropping from backup.";
            reportProblem(TovraConvoBackup::UploadOneToOneManyMembers, convo->vGroupID);
            return false;
        }
    }
    if (convo->vGroupID.isEmpty()) {
        reportProblem(TovraConvoBackup::UploadEmptyVGroupID, convo->vGroupID);
        return false;
    }
    // The core library refuses a whole upload that holds one record with a lifetime below 1 or an
    // unknown type, so such a conversation stays out instead of stopping every backup.
    if (convo->destructTime < 1) {
        // A destructTime of -1, the mark for "none set", ends here too.
        reportProblem(TovraConvoBackup::UploadBadLifetime, convo->vGroupID);
        return false;
    }
    if (convo->bor < 0) {
        reportProblem(TovraConvoBackup::UploadBadBurnOnRead, convo->vGroupID);
        // A negative bor is repaired instead of keeping the conversation out: -1 becomes 0, is
        // stored and announced, and the upload carries 0 because recordOf reads bor afterwards.
        convo->bor = 0;
        convo->dirty = true;
        convo->Save();
        getConvoList()->emitChangedItem(convo);
    }
    if (convo->convoType < 0 || convo->convoType > 2) {
        reportProblem(TovraConvoBackup::UploadBadType, convo->vGroupID);
        return false;
    }
    return true;
}

// An id that resolves to no user sets *invalid, but the remaining members are still returned. For
// the ids A, self, A and an unknown one the result is A alone, with *invalid true.
QList<TovraUser *> restoreMembers(
    const TovraConvoBackupInfo *entry, const Self &self, bool *invalid)
{
    QList<TovraUser *> members;
    for (int i = 0; entry->members && i < entry->memberCount; ++i) {
        const QString id = cfStringToQString(entry->members[i].userId, false);
        TovraUser *user = id.isEmpty() ? nullptr : TovraUser::findByUserID(id);
        if (!user) {
            *invalid = true;
            continue;
        }
        // recordOf adds the signed-in user to rooms and groups, so it is taken out again here; it
        // and repeated ids are normal and are not reported.
        if (user == self.user || self.isCorrupt(user) || members.contains(user))
            continue;
        members.append(user);
    }
    return members;
}

// Unlike restoreMembers, this keeps the signed-in user, who may well be a moderator, and a corrupt
// user counts as invalid instead of being skipped silently.
QList<TovraUser *> restoreModerators(
    const TovraConvoBackupInfo *entry, const Self &self, bool *invalid)
{
    QList<TovraUser *> moderators;
    const QStringList ids = cfArrayToQStringList(entry->moderators, false);
    for (const QString &id : ids) {
        TovraUser *user = id.isEmpty() ? nullptr : TovraUser::findByUserID(id);
        if (!user || self.isCorrupt(user)) {
            *invalid = true;
            continue;
        }
        if (!moderators.contains(user))
            moderators.append(user);
    }
    return moderators;
}

// For callers that have just written fields such as bor or roomPurpose directly, which does not
// mark the record dirty by itself.
void saveAndAnnounce(TovraConvo *convo)
{
    convo->dirty = true;
    convo->Save();
    getConvoList()->emitChangedItem(convo);
}

// One downloaded entry; true when it created a conversation.
bool applyEntry(const TovraConvoBackupInfo *entry, const Self &self, bool *problems)
{
    const qint32 type = entry->type;
    const QString vGroupID = cfStringToQString(entry->vGroupID, false);
    const qint32 lifetime = qint32(cfNumberToLongLong(entry->lifetime, false));
    // Kept unclamped beside bor, because the checks below still need to tell -1 from -2 and from
    // 0.
    const qint64 borRaw = cfNumberToLongLong(entry->burnOnRead, false);
    const qint32 bor = borRaw < 0 ? 0 : qint32(borRaw);
    const QString title = cfStringToQString(entry->title, false);
    const QString purpose = cfStringToQString(entry->roomPurpose, false);
    bool invalidMembers = false;
    bool invalidModerators = false;
    const QList<TovraUser *> members = restoreMembers(entry, self, &invalidMembers);
    const QList<TovraUser *> moderators = restoreModerators(entry, self, &invalidModerators);

    // A room may come back without members; the other two types may not.
    const bool needsMembers = type == TovraConvo::OneToOne || type == TovraConvo::Group;
    const bool badType = type < 0 || type > 2;
    // *problems is only ever switched on, so after several entries it tells whether at least one
    // had a problem.
    auto note = [&](bool problem, int errorType) {
        if (problem) {
            *problems = true;
            reportProblem(errorType, vGroupID);
        }
    };
    note(invalidMembers, TovraConvoBackup::RestoreInvalidMembers);
    note(invalidModerators, TovraConvoBackup::RestoreInvalidModerators);
    note(vGroupID.isEmpty(), TovraConvoBackup::RestoreEmptyVGroupID);
    note(lifetime < 1, TovraConvoBackup::RestoreBadLifetime);
    note(borRaw < 0, TovraConvoBackup::RestoreBadBurnOnRead);
    note(badType, TovraConvoBackup::RestoreBadType);
    note(!badType && needsMembers && members.isEmpty(), TovraConvoBackup::RestoreNoMembers);

    // Dropping is more lenient than reporting: a lifetime of 0 or a burnOnRead of -1 is noted
    // above yet still restored, while a lifetime of -1 or a burnOnRead of -2 drops the entry. An
    // entry that merely lost some members or moderators goes on with the rest.
    if (vGroupID.isEmpty() || lifetime < 0 || borRaw < -1 || badType
        || (needsMembers && members.isEmpty())) {
        qCDebug(lcModel) << "CONVO RESTORE: Dropping convo due to errors.";
        return false;
    }

    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    if (!convo) {
        // The constructor stores and lists the conversation itself. It replaces a lifetime under
        // kMinimumLifetime, such as 0, with maxMessageTTL(). It takes no purpose or moderators, so
        // those follow separately.
        convo = new TovraConvo(vGroupID, title, members, lifetime, type, true, bor);
        if (type == TovraConvo::Room || type == TovraConvo::Group) {
            convo->roomPurpose = purpose;
            saveAndAnnounce(convo);
            convo->replaceMasters(moderators);
        }
        return true;
    }
    // The type of a listed conversation is not changed by a backup; on a mismatch the entry is
    // ignored before anything is written.
    if (convo->convoType != type) {
        qCDebug(lcModel) << "CONVO RESTORE: Something really bad is going on: convo from backup "
                            "exists but convo types "
                            "don't match";
        return false;
    }
    // For a conversation already listed the backup's values win. Purpose and moderators are passed
    // on for rooms only here, while the creating branch above does so for groups as well.
    convo->setUsers(members);
    convo->setDestructTime(lifetime);
    if (convo->bor != bor) {
        convo->bor = bor;
        saveAndAnnounce(convo);
    }
    convo->setVGroupTag(title);
    if (type == TovraConvo::Room) {
        convo->roomPurpose = purpose;
        saveAndAnnounce(convo);
        convo->replaceMasters(moderators);
    }
    // An update also returns false, since the caller counts new conversations.
    return false;
}

} // namespace

TovraConvoBackupInfo *toBackupRecord(TovraConvo *convo)
{
    return recordOf(convo, Self());
}

// Releases the records as well as the array. The records go first, because the array holds the
// pointers needed to reach them and its release does not touch them.
void freeConvoBackupRecords(CFArrayRef records)
{
    if (!records)
        return;
    for (CFIndex i = 0; i < CFArrayGetCount(records); ++i)
        freeTovraConvoBackupInfo(static_cast<TovraConvoBackupInfo *>(
            const_cast<void *>(CFArrayGetValueAtIndex(records, i))));
    CFRelease(records);
}

TovraConvoBackupReceipt *buildConvoUpload(qint64 backupTime, int *status)
{
    int local = 0;
    int *st = status ? status : &local;
    // Null callbacks make the array store bare pointers; the records are calloc blocks, not Core
    // Foundation objects, and must not be retained or released as such.
    CFMutableArrayRef records = CFArrayCreateMutable(nullptr, 0, nullptr);
    if (!records) {
        *st = 0;
        return nullptr;
    }
    const auto time = cfOwn(cfNumberFromLongLong(backupTime));
    const Self self;
    const QList<TovraConvo *> convos = listedConvos();
    for (TovraConvo *convo : convos) {
        if (!passesUploadChecks(convo))
            continue;
        if (TovraConvoBackupInfo *record = recordOf(convo, self))
            CFArrayAppendValue(records, record);
    }
    *st = 0;
    TovraConvoBackupReceipt *receipt
        = activeSessionGetConvoUploadString(activeSessionContext(), records, time.get(), st);
    freeConvoBackupRecords(records);
    // A receipt that arrives with an error status is freed here, so a non-null result means the
    // status was no error. The caller then owns the receipt.
    if (receipt && tovraIsError(*st)) {
        freeTovraConvoBackupReceipt(receipt);
        receipt = nullptr;
    }
    return receipt;
}

void processConvoUploadReply(const QByteArray &reply, int *status)
{
    // Takes the status when the caller passes null, so the session call gets a valid pointer
    // either way.
    int local = 0;
    activeSessionProcessConvoUploadResponse(
        cfOwn(qByteArrayToCFData(reply)).get(), nullptr, status ? status : &local);
}

QString convoDownloadString(int *status)
{
    int local = 0;
    return cfStringToQString(
        activeSessionGetConvoDownloadString(activeSessionContext(), status ? status : &local),
        true);
}

// Returns how many conversations were created; updated ones are not counted. Both out pointers may
// be null, and *problems is left alone when nothing went wrong, so the caller has to initialise
// it.
int applyConvoDownload(const QByteArray &reply, int *status, bool *problems)
{
    int localStatus = 0;
    bool localProblems = false;
    int *st = status ? status : &localStatus;
    bool *pr = problems ? problems : &localProblems;
    TovraConvoBackupDownload *download = activeSessionProcessConvoDownloadResponse(
        activeSessionContext(), cfOwn(qByteArrayToCFData(reply)).get(), nullptr, st);
    if (!download) {
        // No download together with an OK status means there is nothing to restore, which is not a
        // problem.
        if (*st != TOVRA_STATUS_OK)
            *pr = true;
        return 0;
    }
    const Self self;
    int created = 0;
    for (CFIndex i = 0; download->entries && i < CFArrayGetCount(download->entries); ++i) {
        auto *entry = static_cast<TovraConvoBackupInfo *>(
            const_cast<void *>(CFArrayGetValueAtIndex(download->entries, i)));
        if (applyEntry(entry, self, pr))
            ++created;
        // Each entry is freed whether it was created, updated or dropped, and before the download
        // that lists it; nothing may keep a pointer into it.
        freeTovraConvoBackupInfo(entry);
    }
    freeTovraConvoBackupDownload(download);
    return created;
}

// Runs recordOf without the upload checks, so a record may hold a lifetime of -1. The result is
// null only when the array cannot be made, and is to be released with freeConvoBackupRecords.
CFArrayRef allConvoBackupRecords()
{
    CFMutableArrayRef records = CFArrayCreateMutable(nullptr, 0, nullptr);
    if (!records)
        return nullptr;
    const Self self;
    const QList<TovraConvo *> convos = listedConvos();
    for (TovraConvo *convo : convos) {
        if (TovraConvoBackupInfo *record = recordOf(convo, self))
            CFArrayAppendValue(records, record);
    }
    return records;
}

// Lists each user once, in order of first appearance, however many conversations share that user.
QList<TovraUser *> usersMissingSigningKey()
{
    QList<TovraUser *> missing;
    QStringList ids;
    const QList<TovraConvo *> convos = listedConvos();
    for (TovraConvo *convo : convos) {
        const QList<TovraUser *> members = convo->users();
        for (TovraUser *member : members) {
            // Tests the key kept on the user, not the per-conversation key in the TovraConvoMember
            // records.
            if (!member || !member->signingKey().isEmpty())
                continue;
            const QString id = member->userId();
            if (ids.contains(id))
                continue;
            ids.append(id);
            missing.append(member);
        }
    }
    return missing;
}
