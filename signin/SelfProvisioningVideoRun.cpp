/*
 * Turns a raw recording into an uploaded clip through a chain of callbacks on the event loop: wait
 * until the recording opens, run ffmpeg, wait until the clip opens, read it into memory, post it
 * through the host. Each wait and the upload's answer carry the run number they were started with
 * and do nothing once m_videoRun has moved on; ffmpeg's signals are matched against m_compression
 * instead. The recording stays held along the whole chain, and the hold is released before the
 * host hears of acceptance or rejection. A cancelled run reports neither.
 */
#include "signin/SelfProvisioningVideoRun.h"

#include "core/api/TovraApiLog.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/runtime/TovraDirectories.h"
#include "core/store/TovraLocalData.h"
#include "signin/TovraProvisionUserContext.h"
#include "signin/TovraRecorderWorkFiles.h"
#include "signin/TovraSelfProvisioningControllers.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

namespace {

constexpr int kFileWaitMs = 3000;
constexpr int kFileRetryMs = 100;

} // namespace

SelfProvisioningVideoRun::SelfProvisioningVideoRun(Host &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{ }

SelfProvisioningVideoRun::~SelfProvisioningVideoRun() = default;

void SelfProvisioningVideoRun::start()
{
    // Held before the compression may open the recording, until the upload answers: a new
    // recording would delete the video being compressed or sent.
    holdRecordedVideo(true);
    // False covers only failures found before the first wait. Later ones call videoFailure()
    // themselves, so a failure is not reported twice.
    if (!startCompression())
        videoFailure();
}

void SelfProvisioningVideoRun::holdRecordedVideo(bool hold)
{
    // Passes on changes only, so a path that releases an already free video has no effect on the
    // controllers or the work files.
    if (hold == m_holdsVideo)
        return;
    m_holdsVideo = hold;
    if (TovraSelfProvisioningControllers *controllers = m_host.controllers())
        controllers->setRecordedVideoInUse(hold);
    // The flag is cleared along with the removal, so one request cleans up once and does not touch
    // the files of a later run.
    if (!hold && m_workFilesAfterRun) {
        m_workFilesAfterRun = false;
        TovraRecorderWorkFiles::removeWorkFiles(runtimeVerifyDir());
    }
}

void SelfProvisioningVideoRun::cancel()
{
    // Stops ffmpeg before the release, because the release may delete the files it is working on.
    dropVideoRun();
    holdRecordedVideo(false);
}

void SelfProvisioningVideoRun::removeWorkFiles()
{
    if (m_holdsVideo)
        m_workFilesAfterRun = true;
    else
        TovraRecorderWorkFiles::removeWorkFiles(runtimeVerifyDir());
}

void SelfProvisioningVideoRun::dropVideoRun()
{
    // Counted up even when no process runs: a file wait or an upload may be pending, and the
    // number is all that makes those stale.
    ++m_videoRun;
    if (!m_compression)
        return;
    QProcess *old = m_compression;
    m_compression = nullptr;
    // Disconnected before the kill, which would otherwise come back as an error and a finish of
    // this process.
    old->disconnect(this);
    old->kill();
    old->deleteLater();
}

void SelfProvisioningVideoRun::videoFailure()
{
    // Released first, so a host that starts a new recording from videoRejected() finds the video
    // free.
    holdRecordedVideo(false);
    m_host.videoRejected();
}

void SelfProvisioningVideoRun::waitForFile(
    const QString &path, const std::function<void(bool)> &done)
{
    const auto opens = [path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly);
    };
    // When the file opens at once, done runs before this function returns, so callers must have
    // their state ready before the call.
    if (opens()) {
        done(true);
        return;
    }
    auto *timer = new QTimer(this);
    timer->setInterval(kFileRetryMs);
    QElapsedTimer clock;
    clock.start();
    int count = 0;
    // The lambda owns copies of the path, the callback and the started clock; `mutable` lets the
    // count grow from tick to tick. dropVideoRun() does not stop this timer, so the callback has
    // to check its run number.
    connect(
        timer, &QTimer::timeout, this, [=]() mutable {
            if (opens() || clock.hasExpired(kFileWaitMs)) {
                timer->stop();
                timer->deleteLater();
                // Tries once more, so a file that becomes readable right at the deadline still
                // counts. A file ready after 250 ms is found by the third tick, at about 300 ms.
                done(opens());
                return;
            }
            qCDebug(lcApi).noquote()
                << QStringLiteral("count=%1: waiting for file(%2) to open").arg(++count).arg(path);
        });
    timer->start();
}

bool SelfProvisioningVideoRun::startCompression()
{
    TovraSelfProvisioningControllers *controllers = m_host.controllers();
    if (!controllers)
        return false;
    // A newer compression replaces one still running; its results no longer count.
    dropVideoRun();
    // Taken after dropVideoRun() has counted up: if the older run was 4, this one is 5 and
    // callbacks holding 4 return early.
    const quint64 run = m_videoRun;
    const QString input = controllers->uncompressedVideoPath();
    const QString output = controllers->compressedVideoPath();
    m_fileName = output;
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
            // The filter scales until the shorter side is 160, with non-square pixels evened out
            // by sar, then crops the centre. For 640x480 with square pixels the factor is
            // max(0.25, 0.333), giving about 213x160 before the crop to 160x160. The commas inside
            // max() are escaped because a bare comma separates filters.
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
            // ffmpeg also reads commands from its input, so it gets an empty one; its output is
            // discarded instead of piling up unread in QProcess.
            process->setStandardInputFile(QProcess::nullDevice());
            process->setStandardOutputFile(QProcess::nullDevice());
            process->setStandardErrorFile(QProcess::nullDevice());
            connect(process, &QProcess::errorOccurred, this,
                [this, process](QProcess::ProcessError error) {
                    compressionFailed(process, QString::number(int(error)));
                });
            connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
                [this, process](int exitCode, QProcess::ExitStatus status) {
                    compressionFinished(process, exitCode, status == QProcess::CrashExit);
                });
            // Set before start(), since a failure to start may be signalled from within that call
            // and compressionFailed() ignores any process but this one.
            m_compression = process;
            process->start(program, arguments, QIODevice::ReadWrite);
            m_host.videoCompressionStarted();
        });
    return true;
}

void SelfProvisioningVideoRun::compressionFailed(QProcess *process, const QString &reason)
{
    // A crash reports an error and then the end: only the first counts.
    if (process != m_compression)
        return;
    // Clearing the pointer is what makes compressionFinished() ignore the end signal that follows
    // a crash.
    m_compression = nullptr;
    qCDebug(lcApi).noquote() << QStringLiteral("ffmpeg process finished with error: error=")
            + reason;
    // Called directly: the member removeWorkFiles() would only postpone the removal, as the video
    // is still held here.
    TovraRecorderWorkFiles::removeWorkFiles(runtimeVerifyDir());
    process->deleteLater();
    videoFailure();
}

void SelfProvisioningVideoRun::compressionFinished(QProcess *process, int exitCode, bool crashed)
{
    if (process != m_compression)
        return;
    m_compression = nullptr;
    process->deleteLater();
    qCDebug(lcApi).noquote() << QStringLiteral("ffmpeg process finished: exitCode=%1 exitStatus=%2")
                                    .arg(exitCode)
                                    .arg(crashed ? 1 : 0);
    if (exitCode != 0 || crashed) {
        qCDebug(lcApi).noquote() << QStringLiteral("register: Cannot compress video file(")
                + m_fileName + QStringLiteral(") - video upload step skipped!!");
        videoFailure();
        return;
    }
    // Still the number startCompression() took: dropVideoRun() changes it only together with
    // clearing m_compression, and then the check above has returned.
    const quint64 run = m_videoRun;
    const QString name = m_fileName;
    waitForFile(name, [this, run, name](bool opened) {
        if (run != m_videoRun)
            return;
        QByteArray video;
        if (opened) {
            QFile file(name);
            if (file.open(QIODevice::ReadOnly))
                video = file.readAll();
        }
        // One check for three cases: the clip never opened, could not be reopened, or has no
        // content.
        if (video.isEmpty()) {
            qCDebug(lcApi).noquote() << QStringLiteral("register: Cannot open video file(") + name
                    + QStringLiteral(") - video upload step skipped!!");
            videoFailure();
            return;
        }
        const bool posted
            = m_host.postVideoStep(video, [this, run](TovraProvisionUserContext *context) {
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

void SelfProvisioningVideoRun::videoUploadFinished(TovraProvisionUserContext *context)
{
    qCDebug(lcApi, "video upload finished");
    // The clip went out from memory, so the files can go whatever the answer says.
    TovraRecorderWorkFiles::removeWorkFiles(runtimeVerifyDir());
    if (!context->succeeded()) {
        // The server has no video: the step is not passed, the user records again.
        qCDebug(lcApi).noquote() << QStringLiteral("video upload failed: ") + context->errorText;
        videoFailure();
        return;
    }
    holdRecordedVideo(false);
    m_host.videoAccepted(context);
}
