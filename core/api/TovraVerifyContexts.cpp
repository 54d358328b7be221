/*
 * Implements the session requests for verification videos, postponed verification, conversation
 * backup, key rotation, QR codes and call set-up. The usual path is that makeRequest gets a text
 * from the core library and wraps it with makeSessionBody, processResponse reads the reply into
 * the status and error fields, and finish() ends the run, with emitCompleted raising the signal.
 * Two contexts differ: a video saved to files ends when an outside converter does, and the
 * postponed verification sends nothing itself but moves through states in processLocal. Local
 * records such as the account and the key pairs are updated after the server has accepted the
 * request.
 */
#include "core/api/TovraVerifyContexts.h"

#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraApiHost.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSessionInitCall.h"
#include "core/api/TovraSessionRequests.h"
#include "core/api/TovraSessionVerify.h"
#include "core/api/TovraStatusStrings.h"
#include "core/api/TovraTaskService.h"
#include "core/api/TovraUserValidation.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoBackup.h"
#include "core/model/TovraKeyGen.h"
#include "core/model/TovraKeyPair.h"
#include "core/model/TovraKeyPairFactory.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>
#include <QRecursiveMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <utility>

using TovraCore::TovraSession;

namespace {

// Tells that a session exists at this moment, not that it will last. Code that goes on to use the
// session takes a TovraSessionHold instead.
bool sessionActive()
{
    return TovraSession::activeSession() != nullptr;
}

// Reached only under a hold: these contexts run on the task thread, and the session may be closing
// on the GUI thread meanwhile.
TovraCore::TovraAccount *sessionAccount(const TovraSessionHold &hold)
{
    // The account may be used as long as the caller's hold lives. Null stands for no session as
    // well as for no account.
    return hold ? hold.session()->account() : nullptr;
}

// Overwrites the file before removing it, so the old video does not linger on the disk.
void removeSecurely(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return;
    // ReadWrite does not truncate, so the zeros go over the existing bytes from the start of the
    // file.
    if (file.open(QIODevice::ReadWrite)) {
        const qint64 size = file.size();
        // Zeros are written in blocks of at most 65536 bytes: a file of 150000 bytes takes writes
        // of 65536, 65536 and 18928. An empty file gives an empty block and skips the loop.
        const QByteArray zeros(int(qMin<qint64>(size, 1 << 16)), '\0');
        for (qint64 written = 0; written < size && !zeros.isEmpty();) {
            const qint64 n
                = file.write(zeros.constData(), qMin<qint64>(zeros.size(), size - written));
            // Without this, a write that makes no progress would loop for ever. The file is still
            // removed below.
            if (n <= 0)
                break;
            written += n;
        }
        // Hands the buffered zeros to the system while the file still exists.
        file.flush();
        file.close();
    }
    QFile::remove(path);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure at any of
    // the three steps leaves a former file of that name as it was.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

// ---- Verification video cache -------------------------------------------------------------------

namespace TovraVerificationVideo {

QString cacheBaseName(const QString &userId)
{
    // Trimming and lower case make " Bob " and "bob" share one cache entry. An id with nothing
    // left gives an empty name, which the path and version functions below test for.
    const QString id = userId.trimmed().toLower();
    if (id.isEmpty())
        return QString();
    // The id comes from the server: as a name it could leave the folder or hit another file.
    return QString::fromLatin1(
        QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString verificationVideoPath(const QString &userId)
{
    // Builds the path without looking at the disk; the file may not be there.
    const QString base = cacheBaseName(userId);
    return base.isEmpty() ? QString()
                          : runtimeVerifyDir().absoluteFilePath(base + QStringLiteral(".wmv"));
}

int cachedVerificationVersion(const QString &userId)
{
    const QString base = cacheBaseName(userId);
    if (base.isEmpty())
        return 0;
    // Reads back the line that processResponse stored, so "7" and a newline give 7. A missing
    // file, an empty id and text that is no number all give 0.
    QFile file(runtimeVerifyDir().absoluteFilePath(base + QStringLiteral(".vdata_ver")));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromUtf8(file.readLine()).trimmed().toInt();
}

QString converterProgram()
{
    // Searches the directories of PATH. An empty result means that no converter is installed,
    // which convert reports as an error.
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

} // namespace TovraVerificationVideo

// ---- Verification data get ----------------------------------------------------------------------

TovraVerificationDataGetContext::TovraVerificationDataGetContext(
    const QString &userId, const QByteArray &key, bool saveToFiles, int requestId)
    : TovraRequestContext(RequestVerificationDataGet, requestId, RequestNone)
    , userId(userId)
    , key(key)
    , saveToFiles(saveToFiles)
{ }

TovraVerificationDataGetContext::~TovraVerificationDataGetContext()
{
    // A converter still running must not reach this context any more; one ending right now is
    // waited for.
    if (m_convert) {
        QMutexLocker lock(&m_convert->mutex);
        m_convert->context = nullptr;
    }
}

bool TovraVerificationDataGetContext::makeRequest()
{
    // The key is not sent. It is needed to read the reply, so without it there is no point in
    // asking.
    if (!sessionActive() || userId.isEmpty() || key.isEmpty())
        return false;
    int coreStatus = 0;
    const QString text = tovraVerificationDataGetRequestString(userId, &coreStatus);
    return makeSessionBody(endpointUrl(TovraEndpoint::GetVerificationData), text, coreStatus);
}

bool TovraVerificationDataGetContext::processResponse()
{
    int coreStatus = 0;
    int got = 0;
    const QByteArray bytes
        = tovraVerificationDataResult(replyBody, key, &got, &coreStatus, &dataHash);
    status = coreStatus;
    version = got;
    if (bytes.isEmpty() || status != TOVRA_STATUS_OK) {
        if (status == TOVRA_STATUS_OK)
            status = TOVRA_STATUS_UNKNOWN; // nothing came back
        errorText = TovraStatusStrings::statusText(status);
        finish();
        return false;
    }
    // Checked before the bytes are stored or handed out. Letter case is ignored because hex digits
    // may be written either way; an empty expectedHash skips the comparison.
    if (!expectedHash.isEmpty() && dataHash.compare(expectedHash, Qt::CaseInsensitive) != 0) {
        // Not the video the sender announced (an older or substituted upload).
        status = TOVRA_STATUS_UNKNOWN;
        errorText = QStringLiteral("The verification video does not match its announced hash.");
        finish();
        return false;
    }
    if (!saveToFiles) {
        video = bytes;
        finish();
        return true;
    }
    const QDir dir = runtimeVerifyDir();
    const QString base = TovraVerificationVideo::cacheBaseName(userId);
    const QString mp4 = dir.absoluteFilePath(base + QStringLiteral(".mp4"));
    const QString wmv = dir.absoluteFilePath(base + QStringLiteral(".wmv"));
    dir.mkpath(QStringLiteral("."));
    // The newline ends the line that cachedVerificationVersion reads. If the version cannot be
    // stored, the video is not written either.
    if (!writeFile(dir.absoluteFilePath(base + QStringLiteral(".vdata_ver")),
            QByteArray::number(version) + '\n')
        || !writeFile(mp4, bytes)) {
        status = TOVRA_STATUS_UNKNOWN;
        errorText = QStringLiteral("Unable to store the verification video.");
        finish();
        return false;
    }
    // The old output has to go first: convert takes the existence of this file as a sign that the
    // new run produced it.
    removeSecurely(wmv);
    convert(mp4, wmv);
    // The run may still be going on. True says that the reply was good; whether the conversion
    // worked shows in status at completion. No member may be touched after convert(), which can
    // already have finished this context.
    return true;
}

void TovraVerificationDataGetContext::convert(const QString &mp4, const QString &wmv)
{
    const QString program = TovraVerificationVideo::converterProgram();
    if (program.isEmpty()) {
        status = TOVRA_STATUS_UNKNOWN;
        errorText = QStringLiteral("Unable to convert the verification video.");
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": no video converter found.");
        finish();
        return;
    }
    // The converter runs as its own process; the worker goes on with other requests meanwhile and
    // the run ends when the process does (or is stopped after the time limit). The context's owner
    // may let it go meanwhile: the process reaches it only through the shared holder.
    m_convert = std::make_shared<ConvertHolder>();
    m_convert->context = this;
    // The process has no parent, so it can outlive this context; it is deleted in done. The timer
    // is its child and goes with it.
    auto *process = new QProcess;
    auto *timer = new QTimer(process);
    timer->setSingleShot(true);
    // A killed process still emits finished, but not with a normal exit, so a timeout takes the
    // failure path in done.
    connect(timer, &QTimer::timeout, process, &QProcess::kill);
    const auto done = [holder = m_convert, process, wmv](bool ran) {
        // The exit code means something after a normal exit alone, so that is tested first. With
        // ran false the process is not asked at all.
        const bool ok = ran && process->exitStatus() == QProcess::NormalExit
            && process->exitCode() == 0 && QFileInfo::exists(wmv);
        // Cuts the remaining signals so that done cannot run a second time. Deletion is deferred
        // because this code runs inside one of the process's own signals.
        process->disconnect();
        process->deleteLater();
        if (!ok)
            removeSecurely(wmv); // half-written output is no playable video
        // Held until finish() has returned, so a destructor on another thread waits instead of
        // freeing the context in the middle of it. A receiver that deletes the context inside
        // finish() locks again on this same thread, which the mutex has to allow.
        QMutexLocker lock(&holder->mutex);
        // Null means that the context went away while the converter ran. The output has been dealt
        // with by then and there is nobody to tell.
        TovraVerificationDataGetContext *context = std::exchange(holder->context, nullptr);
        if (!context)
            return;
        if (!ok) {
            context->status = TOVRA_STATUS_UNKNOWN;
            context->errorText = QStringLiteral("Unable to convert the verification video.");
            qCDebug(lcApi).noquote()
                << context->typeName() + QStringLiteral(": video conversion failed.");
        }
        context->finish(); // a receiver deleting it here finds the holder already cleared
    };
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process,
        [done] { done(true); });
    connect(process, &QProcess::errorOccurred, process, [done](QProcess::ProcessError error) {
        // A crash or kill also ends in finished; only a start failure ends here alone.
        if (error == QProcess::FailedToStart)
            done(false);
    });
    process->setProgram(program);
    // The option -y overwrites without asking, since with the null device as input no question
    // could be answered. Passing a list keeps paths with spaces whole without quoting.
    process->setArguments({ QStringLiteral("-y"), QStringLiteral("-i"), mp4, wmv });
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Standard output is discarded; nobody reads it, and QProcess would otherwise collect it in
    // memory.
    process->setStandardOutputFile(QProcess::nullDevice());
    timer->start(kConvertTimeoutMs);
    // Must stay last: a failed start can run done at once, and finish() there may delete this
    // context. The timer and the finished signal also need this thread's event loop, so control
    // has to return to it.
    process->start();
}

void TovraVerificationDataGetContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

// ---- Verification data set ----------------------------------------------------------------------

TovraVerificationDataSetContext::TovraVerificationDataSetContext(
    const QByteArray &video, int requestId)
    : TovraRequestContext(RequestVerificationDataSet, requestId, RequestNone)
    , video(video)
{ }

bool TovraVerificationDataSetContext::makeRequest()
{
    if (!sessionActive() || video.isEmpty())
        return false;
    // The request text and the attachment are both made from this one encrypted copy, so they
    // match.
    const QByteArray encrypted = tovraEncryptVerificationData(video);
    if (encrypted.isEmpty())
        return false;
    int coreStatus = 0;
    const QString text = tovraVerificationDataSetRequestString(encrypted, &coreStatus);
    return makeSessionBody(
        endpointUrl(TovraEndpoint::SetVerificationData), text, coreStatus, &encrypted);
}

bool TovraVerificationDataSetContext::processResponse()
{
    int coreStatus = 0;
    tovraProcessIntResponse(replyBody, &coreStatus);
    status = coreStatus;
    if (status != TOVRA_STATUS_OK) {
        errorText = TovraStatusStrings::statusText(status);
        finish();
        return false;
    }
    // Fetched after the server has taken the video; a refused upload returns above and leaves the
    // account's info alone.
    const QByteArray info = tovraCommitDefaultVerifyInfo();
    const TovraSessionHold hold;
    TovraCore::TovraAccount *account = sessionAccount(hold);
    if (!info.isEmpty() && account) {
        // The session hold is taken before the database lock, as in
        // TovraRotateKeyContext::processResponse; keep that order in both. The lock ends with this
        // block, so receivers called by finish() do not run under it.
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        // An account that has no info, or already has this one, is not written.
        if (!account->verifyInfo.isEmpty() && account->verifyInfo != info) {
            account->verifyInfo = info;
            account->dirty = true;
            account->save();
        }
    }
    finish();
    return true;
}

void TovraVerificationDataSetContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

// ---- Not-now verification -----------------------------------------------------------------------

TovraNotNowVerificationContext::TovraNotNowVerificationContext(
    TovraCore::TovraConvo *convo, int requestId)
    : TovraRequestContext(RequestNotNowVerification, requestId, RequestNone)
{
    if (!convo)
        return;
    // The conversation pointer is not kept. The group id and the member's hash are looked up again
    // when needed, so a conversation that is gone by then gives null instead of a dangling
    // pointer.
    vGroupID = convo->vGroupId();
    const QList<TovraCore::TovraUser *> members = convo->getMemberUsers();
    if (!members.isEmpty() && members.first()) {
        memberIdHash = members.first()->userIdHash();
        // Remembered now, because the validation started later may change the user.
        // slotVerificationResponse picks the final state from this value.
        memberVerifiedUnknown = members.first()->Verified == -1;
    }
}

TovraCore::TovraConvo *TovraNotNowVerificationContext::conversation() const
{
    return vGroupID.isEmpty() ? nullptr : TovraCore::TovraConvo::findConvo(vGroupID);
}

TovraCore::TovraUser *TovraNotNowVerificationContext::member() const
{
    return memberIdHash.isEmpty() ? nullptr : TovraCore::TovraUser::findInList(memberIdHash);
}

bool TovraNotNowVerificationContext::makeRequest()
{
    return false; // local: nothing is sent
}

bool TovraNotNowVerificationContext::processResponse()
{
    return false;
}

// Start posts a validation of the members, whose completion moves on to USER_DIRECTORY_LOAD. There
// the host is asked to postpone the verification, and its answer selects one of the two finishing
// states. Each move sets state first and then calls this method again; a true return may mean no
// more than that the context is waiting.
bool TovraNotNowVerificationContext::processLocal()
{
    switch (state) {
    case Start: {
        TovraCore::TovraConvo *convo = conversation();
        const QList<TovraCore::TovraUser *> members
            = convo ? convo->getMemberUsers() : QList<TovraCore::TovraUser *>();
        auto *validation = new TovraUserValidateUpdate(members, false, true, true, 0);
        // With this as receiver, the connection goes away together with the context, so a late
        // completion cannot reach a deleted one.
        connect(validation, &TovraUserValidateUpdate::signalRequestCompleted, this,
            [this](TovraUserValidateUpdate *finished) {
                if (!finished)
                    return;
                state = USER_DIRECTORY_LOAD;
                processLocal();
            });
        TovraTaskService *service = taskService();
        if (service ? service->postRequest(validation, true, 0)
                    : runtimePostRequest(validation, true, 0))
            return true;
        // A post that was refused leaves the validation with this context. Once posted, it belongs
        // to the service and must not be touched here.
        delete validation;
        errorText = QStringLiteral("Unable to validate the conversation members.");
        status = TOVRA_STATUS_UNKNOWN;
        finish();
        return false;
    }
    case USER_DIRECTORY_LOAD: {
        // The key verification manager sends the answer and reports back through
        // slotVerificationResponse; without one the context waits here.
        TovraApiHost *host = apiHost();
        if (!host || !host->postponeVerification(this))
            qCDebug(lcApi).noquote()
                << typeName() + QStringLiteral(": key verification manager not available.");
        return true;
    }
    case FinishAfterMemberCheck:
        // The keys are brought up to date before the completion is reported. Without a host this
        // step is skipped and the context still finishes.
        if (TovraApiHost *host = apiHost())
            host->updateRoomSigningKeys(memberIdHash);
        finish();
        return true;
    case Finish:
        finish();
        return true;
    default:
        return false;
    }
}

void TovraNotNowVerificationContext::slotVerificationResponse()
{
    // A member whose Verified was -1 at construction goes through the signing key update first;
    // with any other value the context finishes directly.
    state = memberVerifiedUnknown ? FinishAfterMemberCheck : Finish;
    processLocal();
}

void TovraNotNowVerificationContext::slotVerificationRefused()
{
    // The manager sends nothing for this conversation: no completion would ever come.
    errorText = QStringLiteral("Unable to send the verification answer.");
    status = TOVRA_STATUS_UNKNOWN;
    // Finish leads straight to finish(), so the receiver is told with the status and text set
    // above.
    state = Finish;
    processLocal();
}

void TovraNotNowVerificationContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

// ---- Conversation backup and restore ------------------------------------------------------------

TovraConvoBackupContext::TovraConvoBackupContext(int requestId)
    : TovraRequestContext(RequestConvoBackup, requestId, RequestNone)
{ }

bool TovraConvoBackupContext::makeRequest()
{
    if (!sessionActive())
        return false;
    int coreStatus = 0;
    TovraConvoBackupReceipt *receipt = buildConvoUpload(TovraModel::appClockNow(), &coreStatus);
    // Stored before the receipt is tested, so a build that gave nothing still leaves its reason in
    // status.
    status = coreStatus;
    if (!receipt)
        return false;
    QString text;
    QByteArray blob;
    tovraTakeConvoBackupReceipt(receipt, &text, &blob);
    return makeSessionBody(endpointUrl(TovraEndpoint::SetGroupBackup), text, coreStatus, &blob);
}

bool TovraConvoBackupContext::processResponse()
{
    int coreStatus = 0;
    processConvoUploadReply(replyBody, &coreStatus);
    status = coreStatus;
    if (status != TOVRA_STATUS_OK) {
        errorText = TovraStatusStrings::statusText(status);
        finish();
        return false;
    }
    // One flag for all conversations. It is cleared after the server has accepted the upload; a
    // failed upload returns above and leaves the backup due.
    TovraCore::TovraConvo::convoBackupNeeded = false;
    finish();
    return true;
}

void TovraConvoBackupContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

TovraConvoRestoreContext::TovraConvoRestoreContext(int requestId)
    : TovraRequestContext(RequestConvoRestore, requestId, RequestNone)
{ }

bool TovraConvoRestoreContext::makeRequest()
{
    if (!sessionActive())
        return false;
    int coreStatus = 0;
    const QString text = convoDownloadString(&coreStatus);
    // Kept even if no body can be made below, so the reason for the missing text is not lost.
    status = coreStatus;
    return makeSessionBody(endpointUrl(TovraEndpoint::GetGroupBackup), text, coreStatus);
}

bool TovraConvoRestoreContext::processResponse()
{
    int coreStatus = 0;
    bool problems = false;
    const int restored = applyConvoDownload(replyBody, &coreStatus, &problems);
    status = coreStatus;
    // The count plays no part in the outcome: a reply that restores 0 conversations without an
    // error is a success.
    if (status != TOVRA_STATUS_OK) {
        errorText = TovraStatusStrings::statusText(status);
        finish();
        return false;
    }
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": restored ")
            + QString::number(restored) + QStringLiteral(" conversations.");
    finish();
    return true;
}

void TovraConvoRestoreContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

// ---- Key rotation -------------------------------------------------------------------------------

TovraRotateKeyContext::TovraRotateKeyContext(int count, bool fallback, int requestId)
    : TovraRequestContext(RequestRotateKey, requestId, RequestNone)
    , count(count)
    , fallback(fallback)
{ }

// Defined here, where the headers of the generated keys are included, so the type behind
// m_generated is complete when it is destroyed.
TovraRotateKeyContext::~TovraRotateKeyContext() = default;

bool TovraRotateKeyContext::checkPreconditions()
{
    // Zero and negative counts end here, before any key is generated.
    if (count > 0)
        return true;
    status = TOVRA_STATUS_UNKNOWN;
    errorText = QStringLiteral("ZERO keys to upload");
    return false;
}

bool TovraRotateKeyContext::makeRequest()
{
    if (!sessionActive())
        return false;
    int coreStatus = 0;
    // The new keys wait in m_generated until the reply; processResponse either saves them or drops
    // them.
    m_generated
        = TovraCore::generateEcKeys(count, fallback, TovraModel::appClockNow(), &coreStatus);
    status = coreStatus;
    if (status != TOVRA_STATUS_OK || !m_generated) {
        // No keys despite a good status would otherwise end as a failure that carries a success
        // text.
        if (status == TOVRA_STATUS_OK)
            status = TOVRA_STATUS_UNKNOWN;
        errorText = TovraStatusStrings::statusText(status);
        m_generated.reset();
        return false;
    }
    return makeSessionBody(
        endpointUrl(TovraEndpoint::RotateKey), m_generated->uploadText, coreStatus);
}

bool TovraRotateKeyContext::processResponse()
{
    // These values stand for an empty reply, which is not given to the reader and so fails with an
    // unknown status.
    int coreStatus = TOVRA_STATUS_UNKNOWN;
    int api = -2;
    if (!replyBody.isEmpty())
        api = tovraKeyUploadResult(replyBody, &coreStatus);
    status = coreStatus;
    apiStatus = api;
    // Kept in a local because a receiver may delete this context during finish(), after which no
    // member can be read for the return value.
    const bool accepted = succeeded() && m_generated;
    if (accepted) {
        // Only keys the server holds may be handed out; until then nothing of them is kept.
        for (TovraCore::TovraKeyPair *pair : qAsConst(m_generated->keyPairs))
            pair->save();
        const TovraSessionHold hold;
        if (TovraCore::TovraAccount *account = sessionAccount(hold)) {
            QMutexLocker locker(&TovraDBAdapter::databaseMutex());
            // Moves on after the pairs are saved; a refused batch leaves the account's value as it
            // was.
            account->lastAPID = m_generated->lastApid;
            account->dirty = true;
            account->save();
        }
    } else {
        errorText = status != TOVRA_STATUS_OK ? TovraStatusStrings::statusText(status)
                                              : TovraAPICodeStrings::codeText(apiStatus);
    }
    // The factory hears of both outcomes and gets accepted as its argument. This comes after the
    // saving, so accepted keys are stored before the fallback key is dealt with.
    if (TovraCore::TovraKeyPairFactory *factory = TovraCore::TovraKeyPairFactory::keyPairFactory())
        factory->retireFallbackKey(accepted);
    // Whatever was not saved above is gone before the receivers are told.
    m_generated.reset();
    finish();
    return accepted;
}

void TovraRotateKeyContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

// ---- QR code ------------------------------------------------------------------------------------

TovraGetQRCode::TovraGetQRCode(int requestId)
    : TovraRequestContext(RequestGetQrCode, requestId, RequestNone)
{ }

bool TovraGetQRCode::makeRequest()
{
    if (!sessionActive())
        return false;
    int coreStatus = 0;
    const QString text = tovraDefaultServerHeaderString(&coreStatus);
    return makeSessionBody(endpointUrl(TovraEndpoint::GetQRCode), text, coreStatus);
}

bool TovraGetQRCode::processResponse()
{
    int coreStatus = 0;
    int api = -1;
    const QStringList codes = tovraQRCodesResult(replyBody, &api, &coreStatus);
    status = coreStatus;
    apiStatus = api;
    // Several codes may come back and the first is used. If none came, qrCode keeps its former
    // value.
    if (!codes.isEmpty())
        qrCode = codes.first();
    bool ok = false;
    // The library status goes first, because the API code means little when the reply could not be
    // read.
    if (status != TOVRA_STATUS_OK)
        errorText = TovraStatusStrings::statusText(status);
    else if (apiStatus != 0)
        errorText = TovraAPICodeStrings::codeText(apiStatus);
    else
        ok = true;
    finish();
    return ok;
}

void TovraGetQRCode::emitCompleted()
{
    emit signalRequestCompleted(this);
}

// ---- Call set-up --------------------------------------------------------------------------------

TovraInitCallContext::TovraInitCallContext(TovraCore::TovraConvo *convo, const QStringList &userIds,
    const QString &eventId, const QString &roomUri, int requestId)
    : TovraRequestContext(RequestInitCall, requestId, RequestNone)
    , eventId(eventId)
    , roomUri(roomUri)
    , conversation(convo)
    , userIds(userIds)
{ }

bool TovraInitCallContext::makeRequest()
{
    if (!sessionActive())
        return false;
    int coreStatus = 0;
    const QString text = tovraInitCallRequestString(userIds, &coreStatus);
    return makeSessionBody(endpointUrl(TovraEndpoint::InitCall), text, coreStatus);
}

bool TovraInitCallContext::processResponse()
{
    int coreStatus = 0;
    const QMap<QString, QString> pairs = tovraInitCallResult(replyBody, &coreStatus);
    status = coreStatus;
    bool ok = false;
    // The reader reports an accepting reply without call data as -1 already.
    if (pairs.isEmpty() && (status == TOVRA_STATUS_OK || status == TOVRA_STATUS_UNKNOWN)) {
        status = TOVRA_STATUS_UNKNOWN;
        errorText = QStringLiteral("No calling information returned in response.");
    } else if (status != TOVRA_STATUS_OK) {
        errorText = TovraStatusStrings::statusText(status);
    } else {
        // A key missing from the reply keeps the value given to the constructor, whereas a key
        // that is present with an empty value replaces it. The same goes for the room address.
        if (pairs.contains(QStringLiteral("eventID")))
            eventId = pairs.value(QStringLiteral("eventID"));
        if (pairs.contains(QStringLiteral("roomURI")))
            roomUri = pairs.value(QStringLiteral("roomURI"));
        ok = true;
    }
    finish();
    return ok;
}

void TovraInitCallContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}
