#pragma once

// The conversation backup: the conversation list turned into the core library's backup records
// for an upload, and a downloaded backup turned back into conversations. Called on the thread on
// which the backup and restore request contexts build their request and process their reply.

#include "platform/cflite/CFLiteTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct TovraConvoBackupInfo;
struct TovraConvoBackupReceipt;

namespace TovraCore {
class TovraConvo;
class TovraUser;
} // namespace TovraCore

namespace TovraConvoBackup {

// The decode error types under which the backup's problems are reported.
enum Problem {
    UploadCorruptMember = 17,
    UploadCorruptModerator = 18,
    UploadBadType = 19,
    UploadEmptyVGroupID = 20,
    UploadBadLifetime = 21,
    UploadBadBurnOnRead = 22,
    UploadOneToOneManyMembers = 23,
    UploadOneToOneNoMembers = 24,
    RestoreInvalidMembers = 25,
    RestoreInvalidModerators = 26,
    RestoreBadType = 27,
    RestoreEmptyVGroupID = 28,
    RestoreBadLifetime = 29,
    RestoreBadBurnOnRead = 30,
    RestoreNoMembers = 31,
};

} // namespace TovraConvoBackup

// The upload receipt for the listed conversations (free it with freeTovraConvoBackupReceipt), or
// null with *status 0 when no array could be made, or the core library's status. backupTime: the
// app clock's time, -1 without a clock. The records made for the call are freed here.
TovraConvoBackupReceipt *buildConvoUpload(qint64 backupTime, int *status);
// The upload reply; *status 1 is success.
void processConvoUploadReply(const QByteArray &reply, int *status);
QString convoDownloadString(int *status);
// Applies a downloaded backup; returns the number of conversations created. *problems is set when
// an entry had a problem (applied in part or dropped).
int applyConvoDownload(const QByteArray &reply, int *status, bool *problems);

// The backup record of one conversation (free it with freeTovraConvoBackupInfo), or null when the
// conversation is not valid or has a corrupt member.
TovraConvoBackupInfo *toBackupRecord(TovraCore::TovraConvo *convo);
// An array of the records of every listed conversation that yields one, without the upload's
// checks; free it with freeConvoBackupRecords.
CFArrayRef allConvoBackupRecords();
void freeConvoBackupRecords(CFArrayRef records);

// Members of listed conversations whose signing key the core library cannot give, one per user id.
QList<TovraCore::TovraUser *> usersMissingSigningKey();
