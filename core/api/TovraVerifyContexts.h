#pragma once

#include "core/api/TovraRequestContext.h"

#include <QByteArray>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

namespace TovraCore {
class TovraConvo;
class TovraUser;
struct TovraKeyGenResult;
} // namespace TovraCore

// The verification-video cache in the verify folder. Files are named after a hash of the user id,
// never after the id itself: "<hash>.vdata_ver" (the version as decimal text), "<hash>.mp4" (the
// download) and "<hash>.wmv" (the converted video the UI plays).
namespace TovraVerificationVideo {
// Empty for an empty user id.
QString cacheBaseName(const QString &userId);
// The absolute path of the converted video of a user (whether it exists or not); empty for an
// empty user id.
QString verificationVideoPath(const QString &userId);
// The version cached for a user; 0 when there is none.
int cachedVerificationVersion(const QString &userId);
// The converter program found on PATH; empty when there is none.
QString converterProgram();
} // namespace TovraVerificationVideo

// Downloads a user's verification video ("/getVerificationData.php") and opens it with the user's
// verification-data key. With saveToFiles the video is cached and converted for playing (a
// conversion that fails or cannot start leaves the video unavailable and fails the request);
// otherwise the bytes are kept in video.
class TovraVerificationDataGetContext : public TovraRequestContext
{
    Q_OBJECT
public:
    // How long the converter may run.
    static constexpr int kConvertTimeoutMs = 30000;

    TovraVerificationDataGetContext(
        const QString &userId, const QByteArray &key, bool saveToFiles, int requestId = 0);
    ~TovraVerificationDataGetContext() override;

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    QString userId;
    QByteArray key;
    int version = 0;
    bool saveToFiles = true;
    QByteArray video;
    // The hash the sender announced with the key (hex SHA-256 of the encrypted video). When set,
    // a video whose encrypted form hashes otherwise fails the request and is neither kept nor
    // cached.
    QString expectedHash;
    QString dataHash; // of the video that came, once it opened

signals:
    void signalRequestCompleted(TovraVerificationDataGetContext *context);

private:
    // What a running converter's callback holds: the context while it lives (cleared by its
    // destructor), under a lock both sides take. Recursive: the run's end may delete the context.
    struct ConvertHolder
    {
        QRecursiveMutex mutex;
        TovraVerificationDataGetContext *context = nullptr;
    };

    // Runs the converter without blocking the worker; ends the run when it is done.
    void convert(const QString &mp4, const QString &wmv);

    std::shared_ptr<ConvertHolder> m_convert;
};

// Uploads the own verification video ("/setVerificationData.php"), encrypted under a new
// verification-data key; an accepted upload makes that key's verify info the account's.
class TovraVerificationDataSetContext : public TovraRequestContext
{
    Q_OBJECT
public:
    explicit TovraVerificationDataSetContext(const QByteArray &video, int requestId = 0);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    QByteArray video;

signals:
    void signalRequestCompleted(TovraVerificationDataSetContext *context);
};

// Answers another user's identity-verification request with "not now". Sends nothing itself: it
// validates the conversation's members, then asks the key verification manager to answer. The
// conversation and its member are held weakly and looked up again when used.
class TovraNotNowVerificationContext : public TovraRequestContext
{
    Q_OBJECT
public:
    enum State { Start = 0, USER_DIRECTORY_LOAD = 1, FinishAfterMemberCheck = 2, Finish = 3 };

    explicit TovraNotNowVerificationContext(TovraCore::TovraConvo *convo, int requestId = 0);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;
    bool processLocal() override;

    int state = Start;
    bool memberVerifiedUnknown = false;
    QString vGroupID; // of the conversation
    QString memberIdHash; // of its first member

    TovraCore::TovraConvo *conversation() const;
    TovraCore::TovraUser *member() const;

signals:
    void signalRequestCompleted(TovraNotNowVerificationContext *context);

public slots:
    void slotVerificationResponse();
    void slotVerificationRefused();
};

// Stores the conversation list on the server ("/setGroupBackup.php"). The task service sends it
// only while a backup is needed and not held back.
class TovraConvoBackupContext : public TovraRequestContext
{
    Q_OBJECT
public:
    explicit TovraConvoBackupContext(int requestId = 0);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

signals:
    void signalRequestCompleted(TovraConvoBackupContext *context);
};

// Restores the conversation list from the server ("/getGroupBackup.php").
class TovraConvoRestoreContext : public TovraRequestContext
{
    Q_OBJECT
public:
    explicit TovraConvoRestoreContext(int requestId = 0);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

signals:
    void signalRequestCompleted(TovraConvoRestoreContext *context);
};

// Generates message key pairs and uploads their public halves ("/rotateKey.php"). The key pairs,
// the account's last key id and the fallback key's retirement are committed only once the server
// accepted the upload.
class TovraRotateKeyContext : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraRotateKeyContext(int count, bool fallback, int requestId = 0);
    ~TovraRotateKeyContext() override;

    bool checkPreconditions() override;
    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    int count = 0;
    bool fallback = false;

signals:
    void signalRequestCompleted(TovraRotateKeyContext *context);

private:
    std::unique_ptr<TovraCore::TovraKeyGenResult> m_generated;
};

// Fetches the text of the QR code that enables two-factor authentication ("/getQRCode.php").
class TovraGetQRCode : public TovraRequestContext
{
    Q_OBJECT
public:
    explicit TovraGetQRCode(int requestId = 0);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    QString qrCode;

signals:
    void signalRequestCompleted(TovraGetQRCode *context);
};

// Asks the server to set up a meeting with the invited users ("/initCall.php").
class TovraInitCallContext : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraInitCallContext(TovraCore::TovraConvo *convo, const QStringList &userIds,
        const QString &eventId = QString(), const QString &roomUri = QString(), int requestId = 0);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    QString eventId;
    QString roomUri;
    TovraCore::TovraConvo *conversation = nullptr; // not owned
    QStringList userIds;

signals:
    void signalRequestCompleted(TovraInitCallContext *context);
};
