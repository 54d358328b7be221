// The identity video of a self-registration: the recording page, the compression of the raw video
// to a small square clip by ffmpeg, and its upload as the blob of a registration step.

#include "core/api/TovraApiLog.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/store/TovraLocalData.h"
#include "signin/TovraProvisionUserContext.h"
#include "signin/TovraSelfProvisioningControllers.h"
#include "signin/UserSelfProvisioningHelper.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

namespace {

// Together with the retry interval this gives a wait of about thirty tries, 3000 ms at one try
// each 100 ms, before a file counts as unavailable.
constexpr int kFileWaitMs = 3000;
constexpr int kFileRetryMs = 100;
// Goes into both m_step and the "step" value of the upload request. It is a step number, not a
// Page, although PageSelectNetwork also happens to be 8.
constexpr int kVideoUploadStep = 8;

} // namespace

void UserSelfProvisioningHelper::beginRecording()
{
    if (m_controllers) {
        // The data is renewed before the key phrase is read, so the random words belong to this
        // recording and not to an earlier attempt.
        m_controllers->renewPreRegistrationData();
        m_controllers->setRandomWords(m_controllers->preRegistrationKeyPhrase());
    }
    setPage(PageRecordVideo);
    emit turnOnCamera();
}

void UserSelfProvisioningHelper::setVideoFilename(const QString &url)
{
    static const QString scheme = QStringLiteral("file://");
    m_videoFilename = url.startsWith(scheme, Qt::CaseSensitive) ? url.mid(scheme.size()) : url;
    qCDebug(lcApi).noquote()
        << QStringLiteral("UserSelfProvisioningHelper::setVideoFilename: m_videoFilename=")
            + m_videoFilename;
}

void UserSelfProvisioningHelper::uploadVideo()
{
    // Held before the compression may open the recording, until the upload answers: a new
    // recording would delete the video being compressed or sent.
    holdRecordedVideo(true);
    // False means that nothing was started, so the failure is reported here. Failures after a true
    // result call videoFailure() themselves, which keeps the error from being shown twice.
    if (!startCompression())
        videoFailure();
}

void UserSelfProvisioningHelper::holdRecordedVideo(bool hold)
{
    // Repeated calls with the same value do nothing, so videoFailure() can release the hold
    // without knowing whether it was taken.
    if (hold == m_holdsVideo)
        return;
    m_holdsVideo = hold;
    if (m_controllers)
        m_controllers->setRecordedVideoInUse(hold);
    if (!hold && m_workFilesAfterRun) {
        // Cleared before the removal, so one request for it leads to one removal after the hold
        // ends.
        m_workFilesAfterRun = false;
        removeRecorderWorkFiles();
    }
}

// Abandons the current run. Waits and upload answers carry the run number they began with: if that
// was 4, the counter is now 5 and their callbacks return without effect.
void UserSelfProvisioningHelper::dropVideoRun()
{
    ++m_videoRun;
    if (!m_compression)
        return;
    QProcess *old = m_compression;
    m_compression = nullptr;
    // Disconnected before the kill, because killing makes the process report a crash, which would
    // otherwise reach the compression handlers.
    old->disconnect(this);
    old->kill();
    old->deleteLater();
}

// The common end of a failed run: the hold goes first, so that the recorder is free again by the
// time the user is back on the page that leads to a new recording.
void UserSelfProvisioningHelper::videoFailure()
{
    holdRecordedVideo(false);
    showError(reRecordVideoText());
    setPage(PageVideoPermission);
}

// Calls done exactly once, unless the helper is destroyed first. If the file opens at once, done
// runs inside this call, before the caller continues; otherwise it runs later from the timer.
// Success means that the file can be opened, not that it has any content.
void UserSelfProvisioningHelper::waitForFile(
    const QString &path, const std::function<void(bool)> &done)
{
    const auto opens = [path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly);
    };
    if (opens()) {
        done(true);
        return;
    }
    auto *timer = new QTimer(this);
    timer->setInterval(kFileRetryMs);
    QElapsedTimer clock;
    clock.start();
    int count = 0;
    // The lambda holds its own copies of the clock and the counter; the copied clock keeps the
    // original start time, so the limit covers the whole wait.
    connect(
        timer, &QTimer::timeout, this, [=]() mutable {
            if (opens() || clock.hasExpired(kFileWaitMs)) {
                timer->stop();
                timer->deleteLater();
                // Tried once more, so that after a timeout done receives the file's actual state.
                done(opens());
                return;
            }
            qCDebug(lcApi).noquote()
                << QStringLiteral("count=%1: waiting for file(%2) to open").arg(++count).arg(path);
        });
    timer->start();
}

bool UserSelfProvisioningHelper::startCompression()
{
    if (!m_controllers)
        return false;
    // A newer compression replaces one still running; its results no longer count.
    dropVideoRun();
    // Read after dropVideoRun() has raised the counter, so this run's callbacks carry the new
    // number.
    const quint64 run = m_videoRun;
    const QString input = m_controllers->uncompressedVideoPath();
    const QString output = m_controllers->compressedVideoPath();
    m_videoFilename = output;
    const QString program = TovraVerificationVideo::converterProgram();
    if (program.isEmpty() || input.isEmpty() || output.isEmpty()) {
        qCDebug(lcApi, "ffmpeg or the video paths are missing - video upload step skipped!!");
        return false;
    }

    waitForFile(
        input, [this, run, input, output, program](bool opened) {
            if (run != m_videoRun)
                return;
            if (!opened) {
                qCDebug(lcApi).noquote() << QStringLiteral("Cannot open uncompressed video file(")
                        + input + QStringLiteral(") to compress. - video upload step skipped!!");
                videoFailure();
                return;
            }
            // ffmpeg would stop at the question whether to overwrite a stale output.
            if (QFile::exists(output))
                TovraLocalData::deleteFile(output);
            // The filter scales by the larger ratio so that both sides reach at least 160, then
            // crops the centre. With square pixels, 640x480 gives max(0.25, 0.333), so it becomes
            // about 213x160 and is cropped to 160x160. The commas inside max() are escaped because
            // a plain comma separates filters.
            const QStringList arguments { QStringLiteral("-i"), input, QStringLiteral("-vf"),
                QStringLiteral(
                    "scale=(iw*sar)*max(160/(iw*sar)\\,160/ih):ih*max(160/(iw*sar)\\,160/"
                    "ih),crop=160:160"),
                QStringLiteral("-strict"), QStringLiteral("-2"), QStringLiteral("-c:v"),
                QStringLiteral("libx264"), QStringLiteral("-crf"), QStringLiteral("20"),
                QStringLiteral("-preset"), QStringLiteral("slow"), output };
            qCDebug(lcApi).noquote()
                << QStringLiteral("Running %1 %2").arg(program, arguments.join(QLatin1Char(' ')));

            auto *process = new QProcess(this);
            process->setStandardInputFile(QProcess::nullDevice());
            process->setStandardOutputFile(QProcess::nullDevice());
            process->setStandardErrorFile(QProcess::nullDevice());
            // Both signals are needed: a program that fails to start reports an error but never
            // finishes, while a normal end gives no error.
            connect(process, &QProcess::errorOccurred, this,
                [this, process](QProcess::ProcessError error) {
                    compressionFailed(process, QString::number(int(error)));
                });
            connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
                [this, process](int exitCode, QProcess::ExitStatus status) {
                    compressionFinished(process, exitCode, status == QProcess::CrashExit);
                });
            // Set before the start, since the handlers ignore a process that is not m_compression,
            // and a failure to start may be reported right away.
            m_compression = process;
            process->start(program, arguments, QIODevice::ReadWrite);
            // In these cases the user can go on to the password while ffmpeg works in the
            // background.
            if (m_mode == ModeCloud || m_canChangePassword)
                setPage(PagePassword);
        });
    return true;
}

void UserSelfProvisioningHelper::compressionFailed(QProcess *process, const QString &reason)
{
    // A crash reports an error and then the end: only the first counts.
    if (process != m_compression)
        return;
    m_compression = nullptr;
    qCDebug(lcApi).noquote() << QStringLiteral("ffmpeg process finished with error: error=")
            + reason;
    removeRecorderWorkFiles();
    process->deleteLater();
    videoFailure();
}

void UserSelfProvisioningHelper::compressionFinished(QProcess *process, int exitCode, bool crashed)
{
    // After a crash compressionFailed() has already cleared m_compression, so the finish that
    // follows ends here. A process that was replaced does not match either.
    if (process != m_compression)
        return;
    m_compression = nullptr;
    process->deleteLater();
    qCDebug(lcApi).noquote() << QStringLiteral("ffmpeg process finished: exitCode=%1 exitStatus=%2")
                                    .arg(exitCode)
                                    .arg(crashed ? 1 : 0);
    if (exitCode != 0 || crashed) {
        qCDebug(lcApi).noquote() << QStringLiteral("register: Cannot compress video file(")
                + m_videoFilename + QStringLiteral(") - video upload step skipped!!");
        videoFailure();
        return;
    }
    const quint64 run = m_videoRun;
    const QString name = m_videoFilename;
    waitForFile(name, [this, run, name](bool opened) {
        if (run != m_videoRun)
            return;
        QByteArray video;
        if (opened) {
            QFile file(name);
            if (file.open(QIODevice::ReadOnly))
                video = file.readAll();
        }
        // Covers a file that never opened, one that could not be read and one of zero bytes, so an
        // empty blob is never posted.
        if (video.isEmpty()) {
            qCDebug(lcApi).noquote() << QStringLiteral("register: Cannot open video file(") + name
                    + QStringLiteral(") - video upload step skipped!!");
            videoFailure();
            return;
        }
        m_step = kVideoUploadStep;
        const bool posted = postStep({ { QStringLiteral("step"), kVideoUploadStep },
                                         { QStringLiteral("transaction_id"), m_transactionId } },
            video, [this, run](TovraProvisionUserContext *context) {
                // An answer for a registration abandoned meanwhile changes nothing.
                if (run == m_videoRun)
                    videoUploadFinished(context);
            });
        if (!posted) {
            // No answer will come.
            videoFailure();
            return;
        }
        qCDebug(lcApi, "starting video upload");
    });
}

void UserSelfProvisioningHelper::videoUploadFinished(TovraProvisionUserContext *context)
{
    qCDebug(lcApi, "video upload finished");
    removeRecorderWorkFiles();
    if (!context->succeeded()) {
        // The server has no video: the step is not passed, the user records again.
        qCDebug(lcApi).noquote() << QStringLiteral("video upload failed: ") + context->errorText;
        videoFailure();
        return;
    }
    // The failure path above releases the hold through videoFailure(); success has to do it here.
    holdRecordedVideo(false);
    m_videoUploaded = true;
    // Taken before the registration moves on, because step requests such as the upload send
    // m_transactionId.
    takeTransactionId(context);
    processNextStep(context);
}
