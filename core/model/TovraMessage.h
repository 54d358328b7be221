#pragma once

#include "core/model/FileInfo.h"
#include "core/model/TovraMessageErrors.h"
#include "core/store/TovraDBObject.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>

class MessageBody;
class MessageBody_Text;
class QSqlQuery;
struct MessageColumnIndexes;

namespace TovraCore {

class TovraApp;
class TovraConvo;
class TovraError;
class TovraUser;

// One message of a conversation: a row of Tovra_Message. Received messages are TovraInbox, messages
// written on this account TovraOutbox; the base is never created by itself. Owned by the
// conversation's message list once listed. Used from the GUI thread and the message workers; the
// record has no lock of its own, database work holds the database mutex. The SQL lives in
// TovraMessageRow, the text body's display and encoding in TovraMessageText, the error records in
// TovraMessageErrors; a received message's unlock is TovraMessageUnlock.
class TovraMessage : public TovraDBObject
{
public:
    enum State : qint32 {
        Undownloaded = 0,
        Downloaded = 1,
        Unsent = 2,
        SendError = 3,
        Sent = 4,
        Converted = 5
    };
    enum Class : qint32 {
        ClassText = 0,
        ClassKeyVerification = 1,
        ClassControl = 2,
        ClassFile = 3,
        ClassCall = 4,
        ClassUnsupported = 5
    };
    enum Type : qint32 {
        TypeText = 1000,
        TypeKeyVerification = 3000,
        TypeFile = 6000,
        TypeCall = 7000
    };
    // destructTime values with a meaning of their own.
    static constexpr qint32 kNeverExpires = 0;
    static constexpr qint32 kExpiryUnknown = -1;
    static constexpr qint32 kExpired = -3;

    ~TovraMessage() override;

    // ---- Virtual operations (order matters to nobody outside, kept as the record describes them)
    // Writes the row (insert when id is -1, else a full update). True when written, and when saving
    // is switched off; false for a deleted record, an outbox without conversation or a failed write
    // (a failed insert leaves the record unstored, id -1).
    bool Save() override;
    void emptyHook() override { }
    virtual qint32 getCleanupTime() = 0;
    virtual void messageHook() = 0;
    virtual void setCleanupTime(qint32 time);
    virtual void setMsgID(const QString &id);
    virtual QString getMsgID() const;
    virtual bool isInbox() const { return false; }
    virtual QString getHeader();
    virtual QString getTwoLineHeader();

    // ---- Types and states
    static QString messageTypeName(qint32 type);
    static qint32 messageClassForType(qint32 type);
    // Stub rows carry the type as text; the class comes from its first character.
    static qint32 messageClassForTypeString(const QString &type);
    static QString stateName(qint32 state);
    // 3 deleted, 2 marked expired, 1 expiry known, 0 not yet known.
    qint32 expiryState() const;
    // timestamp × 1,000,000 + usec.
    qint64 position() const { return qint64(timestamp) * 1000000 + usec; }

    // ---- Sender
    void setSender(const QString &userID, const QString &appID);
    TovraUser *getSenderUser();
    TovraApp *getSenderApp();
    bool refreshSenderApp();
    QString senderAppIDText();
    QString senderUserIDText();

    // ---- Content setters (announce: changedItem on the conversation's message list)
    void setBodyData(const QByteArray &data, bool announce, bool save);
    void setBodyText(const QString &text, bool announce, bool save);
    void setMsgFileName(const QString &name, bool announce, bool save);
    void setConvo(TovraConvo *convo);

    // ---- Lifetime and reading
    void setDestructTime(qint32 time);
    void markRead(qint32 time);
    void reapplyRead();
    void markExpired();
    qint32 remainingSeconds() const;
    bool isExpired() const;
    // Outbox only: the server's id, time and order; re-keys the message in its conversation's list.
    void assignServerID(const QString &serverMsgID, qint32 serverTimestamp, qint32 serverUsec);
    void emitAdded();
    void emitChanged();

    // ---- Storage
    static int bulkInsert(const QList<TovraMessage *> &messages, bool markDownloaded);
    static int bulkUpdate(const QList<TovraMessage *> &messages, bool markDownloaded);
    static int deltaUpdate(const QList<TovraMessage *> &messages);
    static void deleteByMsgID(const QString &msgID);
    // Without immediate only marks the record deleted; with it the record leaves its conversation's
    // list and its rows, thumbnails, local file copies and decode context go.
    void remove(bool immediate);
    void deleteRows();
    // The error records (TovraMessageErrors). A new list of the stored ones; the caller owns list
    // and records.
    QList<TovraError *> *getErrors() { return TovraMessageErrors::read(*this); }
    void clearErrors() { TovraMessageErrors::clear(*this); }
    void removeErrors(const QString &userIdHash) { TovraMessageErrors::remove(*this, userIdHash); }

    // ---- Body and display texts
    void parseBody(bool save);
    // The HTML of a text body: every piece of text and every inserted name is escaped.
    static QString displayText(const MessageBody_Text &text, bool isInbox, bool *mentionsMe);
    static void addMentions(const QString &text, MessageBody_Text *textBody);
    // The serialized body of a new text message for the conversation; empty on failure.
    static QByteArray encodeTextBody(const QString &text, TovraConvo *convo);
    void dumpMessage();
    const MessageBody *messageBody() const { return body.get(); }

    // ---- Fields
    qint32 state = 0;
    QString msgID;
    QString vGroupID;
    qint32 ttl = 0;
    qint32 bor = 0;
    qint32 destructTime = 0;
    qint32 expiredDestructTime = 0;
    qint32 readTimestamp = 0;
    qint32 timestamp = 0;
    qint32 usec = 0;
    qint64 seqNumber = 0;
    qint32 type = 0;
    qint32 msgClass = ClassUnsupported;
    QByteArray bodyKey;
    QString bodyText;
    QByteArray bodyData;
    TovraConvo *convo = nullptr;
    QList<TovraError *> errors;
    qint32 unlockStatus = 1;
    bool unlocked = false;
    bool needsSync = false;
    bool synced = false;
    bool isRead = false;
    bool mentionsMe = false;
    QString senderAppID;
    QString senderUserID;
    std::unique_ptr<MessageBody> body;
    QList<FileInfo> files;
    TovraApp *senderApp = nullptr;
    TovraUser *senderUser = nullptr;
    QString tMsgID;
    bool isMsgStarred = false;
    // A starring change of this message is on its way to the account's other devices. Not stored.
    std::atomic<bool> attributesPending { false };
    // Sender validation of a message pushed by the switchboard: set there before the message is
    // handed to the commit worker (needs-validation, and whether this message issued the
    // request); ready is set by the commit worker once the message may be committed.
    std::atomic<bool> needsValidation { false };
    std::atomic<bool> validationIssuer { false };
    std::atomic<bool> validationReady { false };
    QString msgFileName;

protected:
    TovraMessage();
    // Decoded values; no sender resolution here (the subclass runs it once it is complete).
    void initDecoded(qint32 state_, const QString &msgID_, const QString &vGroupID_, qint32 type_,
        qint32 readTimestamp_, qint32 timestamp_, qint32 usec_, const QString &senderAppID_,
        const QString &senderUserID_, qint64 seqNumber_);
    void initFromStubRow(qint32 state_, const QSqlQuery &query);
    // Full row: false when the message stays an orphan (no conversation for its vGroupID).
    bool initFromRow(
        qint32 defaultState, const QSqlQuery &query, const MessageColumnIndexes &columns);
    // The part of setCleanupTime every record shares: lowers the conversation's next cleanup time
    // and announces the change.
    void lowerConvoCleanupTime(qint32 time);
    void announceChanged() { emitChanged(); }

public:
    // ---- What the message list shows
    // The stored error records, read from the database on the first call and kept in `errors`.
    const QList<TovraError *> &errorIds() { return TovraMessageErrors::cached(*this); }
    // Reads the error records of all these messages (of one conversation) in one query and keeps
    // them as errorIds would; messages already read are left alone. Database mutex taken here.
    static void loadErrorIds(const QList<TovraMessage *> &messages)
    {
        TovraMessageErrors::loadCached(messages);
    }
    // Set by errorIds and loadErrorIds. Not stored.
    bool errorsLoaded = false;
    // A long-running action on the message is under way (set by the screens). Not stored.
    bool processing = false;
};

} // namespace TovraCore
