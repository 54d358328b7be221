/*
 * Runs video identity checks in both directions for the screens. For a contact,
 * initiateSecurityVideoPopup takes the video from the cache or fetches it, publishes names, words
 * and a copied file through notifying properties, and leaves pending entries that the accept,
 * decline and not-now calls later consume. For the own video, replaceSelfVideo waits for the
 * recording, compresses it with ffmpeg, uploads it and fetches it back, ending in a complete or
 * error signal that frees the recorder. Answers to requests come later, so callbacks carry ids and
 * look conversations up again, and one shared counter decides whose words may still be shown.
 */
#include "ui/front/SecurityVideoHelper.h"

#include "core/api/TovraRequestCompletion.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSessionVerify.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/TovraKeyVerificationMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraLocalData.h"
#include "platform/tovracore/TovraCoreStatus.h"
#include "ui/TovraUiLog.h"
#include "ui/front/Recorder.h"
#include "ui/front/VerifyFolder.h"

#include <QFile>

#include <memory>

using TovraCore::TovraConvo;
using TovraCore::TovraKeyVerificationMgr;
using TovraCore::TovraUser;

// What selfVideoUrl goes back to when no own video is to be shown: at the start of a fetch, after
// an answer to a pending contact and when the popup closes.
const QString SecurityVideoHelper::kDefaultSelfVideoUrl = QStringLiteral("qrc:///images/black.mp4");

namespace {

// Used both for storing and for comparing, so case makes no difference to setRandomWords: "Red
// Fox" after "red fox" counts as the same phrase.
QStringList lowerCased(const QStringList &words)
{
    QStringList out;
    for (const QString &word : words)
        out << word.toLower();
    return out;
}

// Empty without an active session; callers read that as nobody being signed in.
QString signedInUserName()
{
    TovraCore::TovraSession *session = TovraCore::TovraSession::activeSession();
    return session ? session->userName() : QString();
}

// The runtime's folder stands in when there is no recorder, so a contact's video can be copied
// without one.
QDir verifyDirOf(const Recorder *recorder)
{
    return recorder ? recorder->verifyWorkDir() : runtimeVerifyDir();
}

} // namespace

SecurityVideoHelper::SecurityVideoHelper(Recorder *recorder, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_recorder(recorder)
    , m_hooks(std::move(hooks))
{
    // Only these two hooks get a default. The popup and not-now hooks may stay empty, so each use
    // of them has to be guarded.
    if (!m_hooks.postRequest)
        m_hooks.postRequest
            = [](TovraRequestContext *context) { return runtimePostRequest(context, false, 0); };
    if (!m_hooks.keyVerificationMgr)
        m_hooks.keyVerificationMgr = [] { return runtimeKeyVerificationMgr(); };
    // Each replace ends in exactly one of these: the recording is free again.
    connect(this, &SecurityVideoHelper::replaceSelfVideoComplete, this,
        &SecurityVideoHelper::releaseRecording);
    // Connected in the constructor, so for directly connected screens the recording is already
    // free when their own handler of the same signal runs.
    connect(this, &SecurityVideoHelper::replaceSelfVideoError, this,
        &SecurityVideoHelper::releaseRecording);
}

// The recorder is not owned and may go first; the QPointer then reads null and there is nothing to
// free.
void SecurityVideoHelper::releaseRecording()
{
    if (m_recorder)
        m_recorder->setVideoInUse(this, false);
}

// Frees the recording directly, since a replace cut short by destruction may never reach its
// ending signal.
SecurityVideoHelper::~SecurityVideoHelper()
{
    releaseRecording();
    if (m_hooks.hideApprovalPopup)
        m_hooks.hideApprovalPopup();
    // Cleared through the setters, not the members, so that screens still bound to these
    // properties hear of it.
    setReceivedFirstName(QString());
    setReceivedUserID(QString());
    setReceivedVideoUrl(QString());
    m_pendingUsers.clear();
    m_pendingConvos.clear();
    releaseProcess();
}

namespace {

// Tells whether the value really changed, so that a setter emits only then; a screen writing back
// the value it has just read causes no further signal.
bool assign(QString &member, const QString &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

void SecurityVideoHelper::setReceivedNameToShow(const QString &value)
{
    if (assign(m_receivedNameToShow, value))
        emit receivedNameToShowChanged();
}

void SecurityVideoHelper::setReceivedFirstName(const QString &value)
{
    if (assign(m_receivedFirstName, value))
        emit receivedFirstNameChanged();
}

void SecurityVideoHelper::setReceivedLastName(const QString &value)
{
    if (assign(m_receivedLastName, value))
        emit receivedLastNameChanged();
}

void SecurityVideoHelper::setReceivedUserID(const QString &value)
{
    if (assign(m_receivedUserID, value))
        emit receivedUserIDChanged();
}

void SecurityVideoHelper::setReceivedVideoUrl(const QString &value)
{
    if (assign(m_receivedVideoUrl, value))
        emit receivedVideoUrlChanged();
}

void SecurityVideoHelper::setSelfVideoUrl(const QString &value)
{
    if (assign(m_selfVideoUrl, value))
        emit selfVideoUrlChanged();
}

void SecurityVideoHelper::setVGroupID2(const QString &value)
{
    if (assign(m_vGroupID2, value))
        emit vGroupID2Changed();
}

void SecurityVideoHelper::setConvoState(int value)
{
    if (m_convoState == value)
        return;
    m_convoState = value;
    emit convoStateChanged();
}

// Stores and announces without comparing, so an equal phrase notifies again. It leaves
// m_wordsAsked alone: a new ask must raise the counter itself, and a fetch's answer must compare
// its number before coming here.
void SecurityVideoHelper::setWords(const QStringList &words)
{
    m_randomWords = lowerCased(words);
    emit randomWordsChanged();
}

void SecurityVideoHelper::setRandomWords(const QStringList &words)
{
    // Counted even if the phrase turns out to be the same: a fetch that holds number 4 then finds
    // 5 and cannot replace the words the user is reading.
    ++m_wordsAsked;
    if (lowerCased(words) != m_randomWords)
        setWords(words);
}

// Asked for at each use instead of being kept, in callbacks too. Null is an ordinary answer, on
// which callers skip the words or the verdict.
TovraKeyVerificationMgr *SecurityVideoHelper::manager() const
{
    return m_hooks.keyVerificationMgr ? m_hooks.keyVerificationMgr() : nullptr;
}

// Takes the request over whatever the outcome. After false it has been deleted, so the caller must
// not touch it and reports the failure itself; after true the completion callback frees it.
bool SecurityVideoHelper::post(TovraRequestContext *context)
{
    if (m_hooks.postRequest && m_hooks.postRequest(context))
        return true;
    delete context;
    return false;
}

// Empties the folder by pattern, so it belongs to the replace flow alone, after a failure or once
// the compressed output has been read into memory.
void SecurityVideoHelper::removeVerifyFiles()
{
    VerifyFolder::removeFiles(verifyDirOf(m_recorder), QStringLiteral("*"));
}

QString SecurityVideoHelper::copyContactVideo(
    const QString &userName, const QDir &verify, const QString &video)
{
    const QString copy = VerifyFolder::copyTo(verify, video, QStringLiteral("wmv"));
    // The multimap keeps earlier entries: two popups for one contact leave two, and
    // removeContactFiles goes through both.
    m_contactCopies.insert(userName, copy);
    return copy;
}

void SecurityVideoHelper::removeContactFiles(const QString &userName, const QString &userId)
{
    // Never the whole folder: the own recording there may be being compressed or sent.
    const QStringList copies = m_contactCopies.values(userName);
    // The paths were copied out first, as they are lost with the entries. A copy that is already
    // gone is passed over; a failed deletion is only logged.
    m_contactCopies.remove(userName);
    for (const QString &copy : copies) {
        if (QFile::exists(copy) && !TovraLocalData::deleteFile(copy))
            qCWarning(lcUi) << "Error removing file=" << copy;
    }
    // The dot binds the pattern to one contact: base name "abc" gives "abc.*", which spares
    // "abcd.wmv". An empty base name would leave ".*", tied to no contact, hence the check.
    const QString cached = TovraVerificationVideo::cacheBaseName(userId);
    if (!cached.isEmpty())
        VerifyFolder::removeFiles(runtimeVerifyDir(), cached + QStringLiteral(".*"));
}

// Fills the properties before asking for the popup, so that it opens on this contact's values. A
// null convo, as when the conversation went away during a fetch, gives an empty group id and state
// 0; an empty videoUrl means that no video could be had.
void SecurityVideoHelper::showPopupFor(TovraConvo *convo, const QString &videoUrl)
{
    setReceivedVideoUrl(videoUrl);
    setVGroupID2(convo ? convo->vGroupId() : QString());
    setConvoState(convo ? convo->guiVerificationState : 0);
    if (m_hooks.showApprovalPopup)
        m_hooks.showApprovalPopup();
}

// A cached video opens the popup at once, a missing one after a fetch. A missing key, a refused
// request or a failed fetch still opens it, with an empty video URL.
void SecurityVideoHelper::initiateSecurityVideoPopup(TovraConvo *convo)
{
    if (!convo) {
        qCDebug(lcUi, "initiateSecurityVideoPopup convo is null");
        return;
    }
    const QString vGroupID = convo->vGroupId();
    // A repeated call for the conversation already prepared stops here, so its video is not
    // fetched twice. Answering a pending contact with accept or decline, or closing the popup,
    // clears m_currentConvo and lets the same conversation in again.
    if (vGroupID == m_currentConvo)
        return;
    m_currentConvo = vGroupID;

    const QList<TovraUser *> users = convo->users();
    // Only a conversation with exactly one user goes on; with several there is no single contact
    // whose video and words could be shown.
    if (users.size() != 1 || !users.first()) {
        qCDebug(lcUi, "initiateSecurityVideoPopup convo has no users");
        return;
    }
    TovraUser *contact = users.first();
    // The first name that is not empty wins: without a first name but with the custom name "Sam",
    // the popup shows "Sam".
    const QString name = !contact->firstName.isEmpty() ? contact->firstName
        : !contact->userCustomName.isEmpty()           ? contact->userCustomName
                                                       : contact->userName;
    setReceivedNameToShow(name);
    setReceivedFirstName(contact->firstName);
    setReceivedLastName(contact->lastName);
    setReceivedUserID(contact->userName);
    // The answering calls look their email argument up in these two maps, so it must be the user
    // name as filed here. Both maps are filled together under the same key.
    m_pendingUsers.insert(contact->userName, contact->userId());
    m_pendingConvos.insert(contact->userName, vGroupID);
    int status = 0;
    m_contactKeyHash = TovraUser::signingKeyHashFromCore(contact, &status);
    // A hash from a failed call must not choose the words, so it is emptied.
    if (status != TOVRA_STATUS_OK)
        m_contactKeyHash.clear();

    const QString contactId = contact->userId();
    const QDir verify = verifyDirOf(m_recorder);
    const QString video = TovraVerificationVideo::verificationVideoPath(contactId);
    if (!video.isEmpty() && QFile::exists(video)) {
        if (TovraKeyVerificationMgr *verifier = manager()) {
            // No request is made here, yet the number goes up, so that a fetch still running
            // cannot put its words over these when it returns.
            ++m_wordsAsked;
            setWords(verifier->wordList(
                m_contactKeyHash, TovraVerificationVideo::cachedVerificationVersion(contactId)));
        }
        showPopupFor(convo, copyContactVideo(contact->userName, verify, video));
        return;
    }

    TovraKeyVerificationMgr *verifier = manager();
    // The video is requested with this key. A missing manager gives the same empty key as a
    // conversation without one, and both end in a popup without a video.
    const QByteArray key = verifier ? verifier->getVideoEncryptionKey(convo) : QByteArray();
    if (key.isEmpty()) {
        qCDebug(lcUi, "error, can't find key from convo");
        showPopupFor(convo, QString());
        return;
    }
    auto *request = new TovraVerificationDataGetContext(contactId, key, true);
    // The callback may run long after this method has returned, so it takes copies of ids, hash
    // and folder, not convo or contact. The member hash could by then belong to another contact's
    // popup.
    const QByteArray keyHash = m_contactKeyHash;
    const quint64 asked = ++m_wordsAsked;
    const QString userName = contact->userName;
    deliverCompletion(
        request, this,
        [this, vGroupID, userName, contactId, keyHash, verify, asked](
            TovraVerificationDataGetContext *context) {
            TovraConvo *convo = TovraConvo::findConvo(vGroupID);
            if (context->succeeded()) {
                TovraKeyVerificationMgr *verifier = manager();
                // If this fetch took number 3 and the counter is still 3, its words go in. If the
                // own video was asked for meanwhile, the counter stands at 4 and only the video is
                // used.
                if (verifier && asked == m_wordsAsked)
                    setWords(verifier->wordList(keyHash, context->version));
                showPopupFor(convo,
                    copyContactVideo(userName, verify,
                        TovraVerificationVideo::verificationVideoPath(contactId)));
            } else {
                qCDebug(lcUi, "Get Verification video failed!");
                showPopupFor(convo, QString());
            }
            context->deleteLater();
        },
        Qt::AutoConnection);
    // The request is already deleted at this point, and the popup opens from here because no
    // answer will come. convo may still be used, as this is the same call that received it.
    if (!post(request)) {
        qCDebug(lcUi, "Get Verification video failed!");
        showPopupFor(convo, QString());
    }
}

void SecurityVideoHelper::reset()
{ }

// Taking the entries out makes the answer count once: a second accept for the same user finds
// nothing pending. The manager is told only if the conversation can still be found.
void SecurityVideoHelper::acceptUsersVideo(QString email)
{
    const QString userId = m_pendingUsers.take(email);
    if (m_pendingConvos.contains(email)) {
        TovraConvo *convo = TovraConvo::findConvo(m_pendingConvos.take(email));
        TovraKeyVerificationMgr *verifier = manager();
        if (verifier && convo)
            verifier->acceptVerification(convo);
        setSelfVideoUrl(kDefaultSelfVideoUrl);
        m_currentConvo.clear();
    } else {
        qCDebug(lcUi) << "error attempting to accept a video for user: " << email;
    }
    // For a user who was not pending the id is empty, so only the noted copies go and no cached
    // video is looked for.
    removeContactFiles(email, userId);
}

void SecurityVideoHelper::declineUsersVideo(QString email)
{
    TovraKeyVerificationMgr *verifier = manager();
    if (m_pendingConvos.contains(email)) {
        TovraConvo *convo = TovraConvo::findConvo(m_pendingConvos.take(email));
        const QString userId = m_pendingUsers.take(email);
        if (verifier && convo)
            verifier->declineVerification(convo);
        setSelfVideoUrl(kDefaultSelfVideoUrl);
        m_currentConvo.clear();
        removeContactFiles(email, userId);
        return;
    }
    // Not pending (asked from the own-video drawer): decline in the one-to-one with that user.
    TovraUser *user = TovraUser::findByName(email);
    // No conversation was remembered for this user, so its group id is computed from the user
    // alone. An unknown name skips that and leaves convo null.
    TovraConvo *convo
        = user ? TovraConvo::findConvo(TovraConvo::computeVGroupID({ user }, 0)) : nullptr;
    if (verifier && convo) {
        verifier->declineVerification(convo);
        return;
    }
    qCDebug(lcUi) << "error attempting to decline a video for user: " << email;
    removeContactFiles(email, user ? user->userId() : QString());
}

// Gives the manager no verdict; it forgets the pending entries and leaves the telling to the hook.
// isPending is false afterwards, and there is nothing to accept until a popup is prepared again.
void SecurityVideoHelper::notNowUsersVideo(QString email)
{
    m_pendingUsers.remove(email);
    m_pendingConvos.remove(email);
    if (m_hooks.sendNotNowVerification)
        m_hooks.sendNotNowVerification(email);
}

// Keeps the pending entries, so the contact can still be accepted or declined after the popup has
// closed.
void SecurityVideoHelper::closePopupWindow()
{
    qCDebug(lcUi, "SecurityVideoHelper::closePopupWindow(): entered");
    if (m_hooks.hideApprovalPopup)
        m_hooks.hideApprovalPopup();
    setReceivedFirstName(QString());
    setReceivedUserID(QString());
    setSelfVideoUrl(kDefaultSelfVideoUrl);
    setVGroupID2(QString());
    m_currentConvo.clear();
}

// Judged without a request: the data key needed to fetch the own video has to be there, as well as
// a signed-in user.
bool SecurityVideoHelper::hasSelfVideo()
{
    return !signedInUserName().isEmpty() && !tovraContextVerifyDataKey().isEmpty();
}

// done gets null when the request could not be posted, and then runs before this returns, so it
// must test for null as well as for succeeded(). The context is freed after done, which must not
// keep it.
void SecurityVideoHelper::fetchOwnVideo(std::function<void(TovraVerificationDataGetContext *)> done)
{
    auto *request = new TovraVerificationDataGetContext(
        signedInUserName(), tovraContextVerifyDataKey(), true);
    deliverCompletion(
        request, this,
        [done](TovraVerificationDataGetContext *context) {
            done(context);
            context->deleteLater();
        },
        Qt::AutoConnection);
    if (!post(request))
        done(nullptr);
}

void SecurityVideoHelper::fetchSelfVideo()
{
    // Set before the fetch, so that a failure leaves the default showing and not an earlier video.
    setSelfVideoUrl(kDefaultSelfVideoUrl);
    const QString self = signedInUserName();
    if (self.isEmpty())
        return;
    qCDebug(lcUi) << "fetching video for " << self;
    const QDir verify = verifyDirOf(m_recorder);
    const quint64 asked = ++m_wordsAsked;
    fetchOwnVideo([this, self, verify, asked](TovraVerificationDataGetContext *context) {
        if (!context || !context->succeeded()) {
            qCDebug(lcUi, "Get Verification failed!");
            return;
        }
        // Compared before the call, because updateSelfWords raises the counter itself. A later ask
        // keeps its own words, but the video is shown either way.
        if (asked == m_wordsAsked)
            updateSelfWords(context->version);
        qCDebug(lcUi, "Get Verification successful");
        setSelfVideoUrl(VerifyFolder::copyTo(
            verify, TovraVerificationVideo::verificationVideoPath(self), QStringLiteral("wmv")));
    });
}

// Takes a number of its own, so a direct call also shuts out the words of a fetch already running,
// even if there is no manager to supply new ones.
void SecurityVideoHelper::updateSelfWords(int version)
{
    ++m_wordsAsked;
    if (TovraKeyVerificationMgr *verifier = manager())
        setWords(verifier->userWords(nullptr, version));
}

void SecurityVideoHelper::waitForFile(const QString &path, std::function<void(bool)> done)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    const auto opens = [path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly);
    };
    // An immediate success calls done before waitForFile returns, so callers must not count on a
    // delay.
    if (opens()) {
        done(true);
        return;
    }
    // A child of the helper: if the helper goes, the wait ends with it and done is not called.
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [timer, clock, opens, done] {
        // The file is tried before the clock is read, so a file that opens at 3050 ms still
        // counts. Otherwise the first poll at or past 3000 ms gives up.
        const bool opened = opens();
        if (!opened && clock->elapsed() < kFileWaitMs)
            return;
        // Stopped before done, which may itself start another wait, and deleted later because this
        // runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        done(opened);
    });
    timer->start(kFileWaitPollMs);
}

void SecurityVideoHelper::releaseProcess()
{
    Ffmpeg::release(m_ffmpeg, this);
}

// The file comes from the recorder, not from url. From here the steps follow one another through
// callbacks: wait, ffmpeg, compressed(), upload, fetch; a step that fails emits
// replaceSelfVideoError.
void SecurityVideoHelper::replaceSelfVideo(QString url)
{
    Q_UNUSED(url)
    if (!m_recorder) {
        emit replaceSelfVideoError();
        return;
    }
    // Until the answer (complete or error) the recording is in use: a new one would delete it.
    m_recorder->setVideoInUse(this, true);
    const QString recording = m_recorder->uncompressedVideoPath();
    const QString output = m_recorder->compressedVideoPath();
    waitForFile(recording, [this, recording, output](bool opened) {
        if (!opened) {
            emit replaceSelfVideoError();
            return;
        }
        qCDebug(lcUi) << "replaceSelfVideo: tempFilename " << recording;
        qCDebug(lcUi) << "replaceSelfVideo: videoFilename " << output;
        // Without "-y" ffmpeg would ask whether to overwrite a leftover output and wait for ever.
        if (QFile::exists(output))
            QFile::remove(output);

        // Scales until the picture just covers 160 by 160, then crops the middle. 640x480 with
        // square pixels: max(160/640, 160/480) is 1/3, giving about 213x160 before the crop.
        // iw*sar evens out pixels that are not square, and the escaped commas keep the filter
        // parser from splitting max() in two.
        const QStringList arguments { QStringLiteral("-i"), recording, QStringLiteral("-vf"),
            QStringLiteral("scale=(iw*sar)*max(160/(iw*sar)\\,160/ih):ih*max(160/(iw*sar)\\,160/"
                           "ih),crop=160:160"),
            QStringLiteral("-strict"), QStringLiteral("-2"), QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-crf"), QStringLiteral("20"),
            QStringLiteral("-preset"), QStringLiteral("slow"), output };
        QString program = Ffmpeg::program();
        // A bare name leaves it to the system's search path to find ffmpeg.
        if (program.isEmpty())
            program = QStringLiteral("ffmpeg");
        // Lets go of the process of an earlier replace before its pointer is overwritten.
        releaseProcess();
        m_ffmpeg = new QProcess(this);
        QProcess *process = m_ffmpeg;
        // A program that cannot be started raises this signal but not finished; without this
        // handler such a replace would get no ending and the recording would stay in use.
        connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError) {
            // Signals of a process that is no longer the current one are dropped, so an earlier
            // run cannot delete the files of a newer one or report in its name.
            if (process != m_ffmpeg)
                return;
            removeVerifyFiles();
            releaseProcess();
            emit replaceSelfVideoError();
        });
        connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, process](int exitCode, QProcess::ExitStatus status) {
                if (process != m_ffmpeg)
                    return;
                releaseProcess();
                compressed(exitCode, status != QProcess::NormalExit);
            });
        qCDebug(lcUi).noquote() << Ffmpeg::commandLine(program, arguments);
        process->start(program, arguments, QIODevice::ReadWrite);
        // With its input closed, ffmpeg reads end of file if it asks anything and does not sit
        // waiting for a key.
        process->closeWriteChannel();
    });
}

void SecurityVideoHelper::compressed(int exitCode, bool crashed)
{
    if (crashed || exitCode != 0) {
        removeVerifyFiles();
        emit replaceSelfVideoError();
        return;
    }
    // If the recorder has gone, the path is empty and cannot be opened, so the wait runs out and
    // the replace ends in its error.
    const QString output = m_recorder ? m_recorder->compressedVideoPath() : QString();
    waitForFile(output, [this, output](bool opened) {
        QByteArray video;
        if (opened) {
            QFile file(output);
            if (file.open(QIODevice::ReadOnly))
                video = file.readAll();
        }
        // The bytes are in memory by now, so the files can go whatever becomes of the upload. An
        // output that never opened, could not be read or has no bytes leaves video empty.
        removeVerifyFiles();
        if (video.isEmpty()) {
            emit replaceSelfVideoError();
            return;
        }
        auto *upload = new TovraVerificationDataSetContext(video);
        deliverCompletion(
            upload, this,
            [this](TovraVerificationDataSetContext *context) {
                context->deleteLater();
                if (!context->succeeded()) {
                    qCDebug(lcUi, "Set Verification failed!");
                    emit replaceSelfVideoError();
                    return;
                }
                qCDebug(lcUi, "Set Verification successful");
                // The user may have signed out during the upload, and without a name there is no
                // own video to fetch back.
                if (signedInUserName().isEmpty()) {
                    emit replaceSelfVideoError();
                    return;
                }
                // Success is announced only once the video has been fetched back, not when the
                // upload alone has worked.
                fetchOwnVideo([this](TovraVerificationDataGetContext *fetched) {
                    if (fetched && fetched->succeeded()) {
                        qCDebug(lcUi,
                            "SecurityVideoHelper::replaceSelfVideo(): Get Verification successful");
                        emit replaceSelfVideoComplete();
                    } else {
                        qCDebug(lcUi,
                            "SecurityVideoHelper::replaceSelfVideo(): Get Verification failed!");
                        emit replaceSelfVideoError();
                    }
                });
            },
            Qt::AutoConnection);
        qCDebug(lcUi, "SecurityVideoHelper::replaceSelfVideo(): starting video upload");
        if (!post(upload))
            emit replaceSelfVideoError();
    });
}
