#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QProcess;
class TovraProvisionUserContext;
class TovraSelfProvisioningControllers;

// The identity video of a self-registration on its way to the server: the compression of the raw
// recording to a small square clip by ffmpeg, its upload as the blob of a registration step, and
// the recorder's hold on the video from the start until the run ends. One run at a time; a newer
// one, or a reset, makes the older one's results stale. Lives on the GUI thread.
class SelfProvisioningVideoRun : public QObject
{
    Q_OBJECT
public:
    // What the run needs of the registration it belongs to.
    class Host
    {
    public:
        virtual ~Host() = default;
        // Null when there is no controller: then no video is compressed.
        virtual TovraSelfProvisioningControllers *controllers() const = 0;
        // The compression runs: the registration may ask for its password meanwhile.
        virtual void videoCompressionStarted() = 0;
        // Posts the registration's upload step with the video as its blob; done gets the answer.
        // False when it could not be posted: no answer will come.
        virtual bool postVideoStep(
            const QByteArray &video, const std::function<void(TovraProvisionUserContext *)> &done)
            = 0;
        // The server has the video: the registration goes on from its answer.
        virtual void videoAccepted(const TovraProvisionUserContext *context) = 0;
        // The video did not reach the server: the user records again.
        virtual void videoRejected() = 0;
    };

    // The parent finds the compression among its children.
    SelfProvisioningVideoRun(Host &host, QObject *parent);
    ~SelfProvisioningVideoRun() override;

    // The video the run uploads: the recording page names the recording, a run its compressed
    // clip.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &path) { m_fileName = path; }

    // Holds the recorded video, compresses it and uploads the clip.
    void start();
    // Stops the run; its late results and its upload's answer change nothing, and the video is
    // free again.
    void cancel();
    // Removes the recorder's work files now, or once the run ends while it holds the video: the
    // video being compressed or sent is among them.
    void removeWorkFiles();

private:
    bool startCompression();
    void compressionFinished(QProcess *process, int exitCode, bool crashed);
    void compressionFailed(QProcess *process, const QString &reason);
    void videoUploadFinished(TovraProvisionUserContext *context);
    void videoFailure();
    // The hold on the recorder's video, passed to the controllers only when it changes. Its
    // release removes the work files Back left while the video was held.
    void holdRecordedVideo(bool hold);
    // Makes the running compression, its waits and its upload's answer stale, and stops it.
    void dropVideoRun();
    // Calls done(true) as soon as the file opens for reading, done(false) when it did not within
    // 3 s; tries every 100 ms on a timer, the event loop keeps running.
    void waitForFile(const QString &path, const std::function<void(bool)> &done);

    Host &m_host;
    QString m_fileName;
    // Only one compression (and its waits) at a time; a newer one makes the older results stale.
    QPointer<QProcess> m_compression;
    quint64 m_videoRun = 0;
    bool m_holdsVideo = false; // from start() until the run ends
    bool m_workFilesAfterRun = false; // Back asked for their removal while the video was held
};
