// Conversation and contact backups: sealed with the remote storage key, which every device of
// the account holds and the server does not.

#include "platform/tovracore/TovraCoreInternal.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

using namespace tvc;

namespace {

// Builds and reads the two account backups, one of conversations and one of contacts, as compact
// JSON enciphered under the session's remote key. On the way up, records are checked and turned
// into JSON, the JSON becomes a blob, and a separately sealed request text goes with it. On the
// way down, the sealed reply is opened first, then the blob inside it is deciphered, parsed and
// rebuilt into records. Calls report through the status pointer and return null or -1 on failure.
// Results are plain structs holding Core Foundation references, so the caller must hand each back
// to its matching free function.
const QByteArray kConvoAad("tovra-convo-backup");
// Sealing and opening must pass the same constant for the same kind of backup. Changing either
// text would no longer match what stored backups were sealed with.
const QByteArray kContactAad("tovra-contact-backup");

// A null array gives an empty JSON list, so an entry without moderators is written as [] and needs
// no special case.
QJsonArray stringsOf(CFArrayRef array)
{
    QJsonArray out;
    for (CFIndex i = 0; array && i < CFArrayGetCount(array); ++i)
        out.append(textOf(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))));
    return out;
}

// Gatekeeper for uploads: one entry that fails here makes activeSessionGetConvoUploadString refuse
// the whole batch. Downloaded entries do not pass through it.
bool validEntry(const TovraConvoBackupInfo *e)
{
    if (!e || e->type < 0 || e->type > 2 || e->memberCount < 1 || !e->members)
        return false;
    const QString id = textOf(e->vGroupID);
    // The first letter of the id must agree with the type, and the test is case sensitive. "G12"
    // passes as type 2 and fails as types 0 and 1; type 0 takes any non-empty id that starts with
    // neither S nor G.
    const bool shapeOk = e->type == 1 ? id.startsWith(QLatin1Char('S'))
        : e->type == 2
        ? id.startsWith(QLatin1Char('G'))
        : (!id.isEmpty() && !id.startsWith(QLatin1Char('S')) && !id.startsWith(QLatin1Char('G')));
    // A lifetime must be above zero, while burnOnRead may be exactly zero.
    if (!shapeOk || numberOf(e->lifetime, 0) <= 0 || numberOf(e->burnOnRead, 0) < 0)
        return false;
    // Together with the memberCount check above, this means a type 0 entry has exactly one member.
    if (e->type == 0 && e->memberCount > 1)
        return false;
    for (int i = 0; i < e->memberCount; ++i) {
        if (textOf(e->members[i].userId).isEmpty())
            return false;
    }
    // A null moderator list is accepted, but a list that is present may not hold an empty id.
    for (CFIndex i = 0; e->moderators && i < CFArrayGetCount(e->moderators); ++i) {
        if (textOf(static_cast<CFStringRef>(CFArrayGetValueAtIndex(e->moderators, i))).isEmpty())
            return false;
    }
    return true;
}

// Expects an entry that validEntry has accepted, since members is read without a null check. The
// key names and the order inside each member pair are the stored format that entryFromJson reads
// back.
QJsonObject entryJson(const TovraConvoBackupInfo *e)
{
    QJsonArray members;
    // Each member is a two-element array, id first and name second, so position alone tells them
    // apart.
    for (int i = 0; i < e->memberCount; ++i)
        members.append(QJsonArray { textOf(e->members[i].userId), textOf(e->members[i].userName) });
    return { { QStringLiteral("type"), e->type }, { QStringLiteral("members"), members },
        { QStringLiteral("vgroupid"), textOf(e->vGroupID) },
        { QStringLiteral("lifetime"), double(numberOf(e->lifetime)) },
        { QStringLiteral("bor"), double(numberOf(e->burnOnRead)) },
        { QStringLiteral("title"), textOf(e->title) },
        { QStringLiteral("purpose"), textOf(e->roomPurpose) },
        { QStringLiteral("moderators"), stringsOf(e->moderators) } };
}

// Null for an entry whose numbers do not fit: the download is then malformed as a whole.
TovraConvoBackupInfo *entryFromJson(const QJsonObject &o)
{
    // Both numbers are read before anything is allocated, so a refusal here has nothing to free.
    qint64 lifetime = 0, burnOnRead = 0;
    if (!jsonInt64(o.value(QStringLiteral("lifetime")), &lifetime)
        || !jsonInt64(o.value(QStringLiteral("bor")), &burnOnRead))
        return nullptr;
    // Zeroed memory leaves unset fields null, which lets freeTovraConvoBackupInfo handle an entry
    // with missing parts. It must be calloc because that function ends with std::free.
    auto *e = static_cast<TovraConvoBackupInfo *>(std::calloc(1, sizeof(TovraConvoBackupInfo)));
    if (!e)
        return nullptr;
    // A missing or non-numeric type becomes -1, which is none of the types accepted for upload.
    e->type = o.value(QStringLiteral("type")).toInt(-1);
    const QJsonArray members = o.value(QStringLiteral("members")).toArray();
    if (!members.isEmpty()) {
        e->members = static_cast<TovraConvoMemberPair *>(
            std::calloc(size_t(members.size()), sizeof(TovraConvoMemberPair)));
        if (e->members) {
            // The count is set only once the array exists; if its allocation fails, the entry
            // keeps a count of 0 and null members.
            e->memberCount = members.size();
            for (int i = 0; i < members.size(); ++i) {
                const QJsonArray pair = members.at(i).toArray();
                // A pair that is too short is harmless: at() past the end gives an undefined
                // value, whose toString() is empty.
                e->members[i].userId = newString(pair.at(0).toString());
                e->members[i].userName = newString(pair.at(1).toString());
            }
        }
    }
    e->vGroupID = newString(o.value(QStringLiteral("vgroupid")).toString());
    e->lifetime = newNumber64(lifetime);
    e->burnOnRead = newNumber64(burnOnRead);
    e->title = newString(o.value(QStringLiteral("title")).toString());
    e->roomPurpose = newString(o.value(QStringLiteral("purpose")).toString());
    const QJsonArray moderators = o.value(QStringLiteral("moderators")).toArray();
    // An empty list leaves moderators null instead of creating an empty array.
    if (!moderators.isEmpty()) {
        CFMutableArrayRef mods
            = CFArrayCreateMutable(kCFAllocatorDefault, moderators.size(), &kCFTypeArrayCallBacks);
        for (const QJsonValue &m : moderators) {
            CFStringRef id = newString(m.toString());
            if (id)
                CFArrayAppendValue(mods, id);
            // The array retained the string when it was appended, so the local reference is
            // dropped here; otherwise each id would leak.
            release(id);
        }
        e->moderators = mods;
    }
    return e;
}

// Tries the decrypted user name, then the decrypted alias, then the id itself. The result is
// therefore empty only if the id is, which activeSessionCreateBackup rules out beforehand.
QString displayName(Session &s, const TovraUserStorage *u, const QString &id)
{
    QString name = QString::fromUtf8(s.decryptLocal(bytesOf(u->userNameSec)));
    if (name.isEmpty())
        name = QString::fromUtf8(s.decryptLocal(bytesOf(u->userAlias)));
    return name.isEmpty() ? id : name;
}

TovraContactBackup *newBackup(qint64 version)
{
    auto *b = counted(new TovraContactBackup);
    b->version = newNumber64(version);
    // The null callbacks are needed because the elements are TovraUserStorage structs, not Core
    // Foundation objects, and must not be retained or released as such.
    b->users = CFArrayCreateMutable(kCFAllocatorDefault, 0, nullptr);
    // Stays null for a downloaded backup; only activeSessionCreateBackup fills it, and
    // activeSessionGetBackupUploadData refuses a backup without it.
    b->uploadData = nullptr;
    return b;
}

} // namespace

extern "C" {

// ---- Conversation backup ----

TovraConvoBackupReceipt *activeSessionGetConvoUploadString(
    TovraSessionCtx *ctx, CFArrayRef records, CFNumberRef backupTime, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    QJsonArray entries;
    // Null or empty records are not an error: the loop is skipped and "[]" is sealed. Those two
    // characters keep an empty backup distinct from a failed decipher, which the download
    // recognises by empty plaintext.
    for (CFIndex i = 0; records && i < CFArrayGetCount(records); ++i) {
        const auto *e
            = static_cast<const TovraConvoBackupInfo *>(CFArrayGetValueAtIndex(records, i));
        if (!validEntry(e)) {
            setStatus(status, TOVRA_STATUS_VALIDATION);
            return nullptr;
        }
        entries.append(entryJson(e));
    }
    const QByteArray json = QJsonDocument(entries).toJson(QJsonDocument::Compact);
    const QByteArray blob = cipherWithKey(json, s->remoteKey(), kConvoAad);
    const QString request = sealRequest(*s,
        { { QStringLiteral("op"), QStringLiteral("setGroupBackup") },
            { QStringLiteral("time"), double(numberOf(backupTime, -1)) } });
    if (blob.isEmpty() || request.isEmpty()) {
        // If both results are empty, the missing request decides the status, so the caller sees
        // NO_SESSION rather than INTERNAL.
        setStatus(status, request.isEmpty() ? TOVRA_STATUS_NO_SESSION : TOVRA_STATUS_INTERNAL);
        return nullptr;
    }
    setStatus(status, TOVRA_STATUS_OK);
    return counted(new TovraConvoBackupReceipt { newString(request), newData(blob) });
}

void freeTovraConvoBackupReceipt(TovraConvoBackupReceipt *receipt)
{
    if (!receipt)
        return;
    release(receipt->request);
    release(receipt->blob);
    freeCounted(receipt);
}

// Returns the server's api code, or -1 if the reply cannot be opened or carries no such number.
// Any code but 0 also sets the status to UNKNOWN.
int activeSessionProcessConvoUploadResponse(CFDataRef reply, void *unused, int *status)
{
    Q_UNUSED(unused)
    QJsonObject json;
    auto s = openSessionReply(nullptr, reply, status, &json);
    if (!s)
        return -1;
    const int api = json.value(QStringLiteral("api")).toInt(-1);
    setStatus(status, api == 0 ? TOVRA_STATUS_OK : TOVRA_STATUS_UNKNOWN);
    return api;
}

CFStringRef activeSessionGetConvoDownloadString(TovraSessionCtx *ctx, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    return sealedRequestString(
        *s, { { QStringLiteral("op"), QStringLiteral("getGroupBackup") } }, status);
}

TovraConvoBackupDownload *activeSessionProcessConvoDownloadResponse(
    TovraSessionCtx *ctx, CFDataRef reply, void *unused, int *status)
{
    Q_UNUSED(unused)
    QJsonObject json;
    auto s = openSessionReply(ctx, reply, status, &json);
    if (!s)
        return nullptr;
    if (json.value(QStringLiteral("api")).toInt(-1) != 0) {
        setStatus(status, TOVRA_STATUS_UNKNOWN);
        return nullptr;
    }
    const QByteArray blob = unb64(json.value(QStringLiteral("blob")));
    QJsonArray entries;
    // A reply with api 0 and no blob means there is nothing stored: the result is OK with an empty
    // list, not an error.
    if (!blob.isEmpty()) {
        const QByteArray plain = decipherWithKey(blob, s->remoteKey(), kConvoAad);
        const QJsonDocument doc = QJsonDocument::fromJson(plain);
        if (plain.isEmpty() || !doc.isArray()) {
            setStatus(status, TOVRA_STATUS_DECRYPT);
            return nullptr;
        }
        entries = doc.array();
    }
    // The elements are calloc'd structs, so the array gets no retain or release callbacks and does
    // not own them.
    CFMutableArrayRef out = CFArrayCreateMutable(kCFAllocatorDefault, entries.size(), nullptr);
    for (const QJsonValue &v : entries) {
        TovraConvoBackupInfo *e = entryFromJson(v.toObject());
        if (!e) {
            // Releasing the array would not free its elements, so the entries built so far are
            // freed one by one first. One bad entry thus discards the whole download.
            for (CFIndex i = 0; i < CFArrayGetCount(out); ++i)
                freeTovraConvoBackupInfo(static_cast<TovraConvoBackupInfo *>(
                    const_cast<void *>(CFArrayGetValueAtIndex(out, i))));
            CFRelease(out);
            setStatus(status, TOVRA_STATUS_DECRYPT);
            return nullptr;
        }
        CFArrayAppendValue(out, e);
    }
    setStatus(status, TOVRA_STATUS_OK);
    return counted(new TovraConvoBackupDownload { out });
}

void freeTovraConvoBackupInfo(TovraConvoBackupInfo *entry)
{
    if (!entry)
        return;
    for (int i = 0; entry->members && i < entry->memberCount; ++i) {
        release(entry->members[i].userId);
        release(entry->members[i].userName);
    }
    std::free(entry->members);
    // Optional fields can be null here, for example moderators when the stored list was empty.
    for (CFTypeRef v : { CFTypeRef(entry->vGroupID), CFTypeRef(entry->lifetime),
             CFTypeRef(entry->title), CFTypeRef(entry->roomPurpose), CFTypeRef(entry->moderators),
             CFTypeRef(entry->burnOnRead) })
        release(v);
    std::free(entry);
}

void freeTovraConvoBackupDownload(TovraConvoBackupDownload *download)
{
    if (!download)
        return;
    // This releases the array but not the entries in it; each of those needs its own
    // freeTovraConvoBackupInfo, called while the array can still be read.
    release(download->entries);
    freeCounted(download);
}

// ---- Contact backup ----

TovraContactBackup *activeSessionCreateBackup(
    TovraSessionCtx *ctx, CFArrayRef users, CFNumberRef time, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    QJsonArray list;
    for (CFIndex i = 0; users && i < CFArrayGetCount(users); ++i) {
        const auto *u = static_cast<const TovraUserStorage *>(CFArrayGetValueAtIndex(users, i));
        const QString id = userIdOf(*s, u);
        // A single user without a usable id stops the backup, so a contact is never silently left
        // out.
        if (id.isEmpty()) {
            setStatus(status, TOVRA_STATUS_VALIDATION);
            return nullptr;
        }
        list.append(QJsonObject { { QStringLiteral("id"), id },
            { QStringLiteral("name"), displayName(*s, u, id) },
            { QStringLiteral("key"), b64(bytesOf(u->signingKey)) },
            { QStringLiteral("starred"), u->starred }, { QStringLiteral("hidden"), u->hidden },
            { QStringLiteral("blocked"), u->blocked }, { QStringLiteral("verified"), u->verified },
            { QStringLiteral("custom"), textOf(u->customName) } });
    }
    // The same version goes into the sealed JSON and into the returned record.
    const qint64 version = numberOf(time);
    const QByteArray json = QJsonDocument(
        QJsonObject { { QStringLiteral("version"), double(version) },
            { QStringLiteral("users"),
                list } }).toJson(QJsonDocument::Compact);
    const QByteArray blob = cipherWithKey(json, s->remoteKey(), kContactAad);
    if (blob.isEmpty()) {
        setStatus(status, TOVRA_STATUS_INTERNAL);
        return nullptr;
    }
    // The record's users list stays empty: the caller's users are only read, and freeTovraBackup
    // will not free them.
    TovraContactBackup *backup = newBackup(version);
    backup->uploadData = newData(blob);
    setStatus(status, TOVRA_STATUS_OK);
    return backup;
}

CFDataRef activeSessionGetBackupUploadData(
    TovraSessionCtx *ctx, int *status, TovraContactBackup *backup)
{
    if (!sessionFor(ctx, status))
        return nullptr;
    if (!backup || !backup->uploadData) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    setStatus(status, TOVRA_STATUS_OK);
    // The caller gets its own reference and must release it; the data stays valid after the backup
    // is freed.
    return static_cast<CFDataRef>(retained(backup->uploadData));
}

// Takes the bytes obtained from activeSessionGetBackupUploadData. The count is sent as the caller
// gives it and is not compared with the blob.
CFStringRef activeSessionSetBackupString(
    TovraSessionCtx *ctx, CFDataRef blob, int *status, CFNumberRef time, CFNumberRef userCount)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QByteArray bytes = bytesOf(blob);
    if (bytes.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    // The blob travels as its own form part; the request binds it by its hash.
    return sealedRequestString(*s,
        { { QStringLiteral("op"), QStringLiteral("setContacts") },
            { QStringLiteral("time"), double(numberOf(time)) },
            { QStringLiteral("count"), double(numberOf(userCount)) },
            { QStringLiteral("blob_hash"), hexOf(sha256(bytes)) } },
        status);
}

CFStringRef activeSessionGetBackupString(TovraSessionCtx *ctx, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    return sealedRequestString(
        *s, { { QStringLiteral("op"), QStringLiteral("getContacts") } }, status);
}

TovraContactBackup *tovraProcessBackupResult(
    TovraSessionCtx *ctx, CFDataRef reply, int *errorCode, int *status)
{
    // Set first so that errorCode reads -1 even when the reply cannot be opened.
    setStatus(errorCode, -1);
    QJsonObject json;
    auto s = openSessionReply(ctx, reply, status, &json);
    if (!s)
        return nullptr;
    // The api code is only passed on and does not stop the processing, so the caller has to look
    // at errorCode as well as status.
    setStatus(errorCode, json.value(QStringLiteral("api")).toInt(-1));
    const QByteArray blob = unb64(json.value(QStringLiteral("blob")));
    qint64 version = 0;
    // Without a blob the version comes from the reply itself, and the result is a backup with no
    // users. With a blob, the version sealed inside it is used instead.
    if (blob.isEmpty()) {
        if (!jsonInt64(json.value(QStringLiteral("version")), &version)) {
            setStatus(status, TOVRA_STATUS_DECRYPT);
            return nullptr;
        }
        setStatus(status, TOVRA_STATUS_OK);
        return newBackup(version);
    }
    const QByteArray plain = decipherWithKey(blob, s->remoteKey(), kContactAad);
    const QJsonDocument doc = QJsonDocument::fromJson(plain);
    if (plain.isEmpty() || !doc.isObject()) {
        setStatus(status, TOVRA_STATUS_DECRYPT);
        return nullptr;
    }
    const QJsonObject o = doc.object();
    if (!jsonInt64(o.value(QStringLiteral("version")), &version)) {
        setStatus(status, TOVRA_STATUS_DECRYPT);
        return nullptr;
    }
    TovraContactBackup *backup = newBackup(version);
    for (const QJsonValue &v : o.value(QStringLiteral("users")).toArray()) {
        const QJsonObject u = v.toObject();
        TovraUserStorage *user = userFromId(*s, ctx, u.value(QStringLiteral("id")).toString(),
            u.value(QStringLiteral("name")).toString());
        // A contact that cannot be rebuilt is skipped and the rest are kept, unlike the
        // conversation download, where one bad entry fails everything.
        if (!user)
            continue;
        user->signingKey = newData(unb64(u.value(QStringLiteral("key"))));
        user->starred = u.value(QStringLiteral("starred")).toInt();
        user->hidden = u.value(QStringLiteral("hidden")).toInt();
        user->blocked = u.value(QStringLiteral("blocked")).toInt();
        // A missing verified value becomes -1, while the three flags above fall back to 0, so "not
        // recorded" stays distinct from a stored 0.
        user->verified = u.value(QStringLiteral("verified")).toInt(-1);
        user->customName = newString(u.value(QStringLiteral("custom")).toString());
        // The cast is valid because newBackup created this array as mutable. The backup now owns
        // the user.
        CFArrayAppendValue(const_cast<CFMutableArrayRef>(backup->users), user);
    }
    setStatus(status, TOVRA_STATUS_OK);
    return backup;
}

void freeTovraBackup(TovraContactBackup *backup)
{
    if (!backup)
        return;
    // The array has no release callback, so this call has to free the user records as well as the
    // array.
    TovraUserStorageFreeArray(backup->users);
    release(backup->version);
    release(backup->uploadData);
    freeCounted(backup);
}

} // extern "C"
