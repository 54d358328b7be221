/*
 * Plays the camera recorder for QML tests: commands go into an ordered call log, and a filter
 * runnable hands each video frame back as it came while reporting it to the recorder. Those
 * reports arrive on another thread, so they gather in an atomic counter until the recorder's own
 * thread adds them to the total. The property setters signal only real changes, which
 * macTranscode() has to allow for.
 */
#include "qml/support/RecorderStandIn.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QVideoFilterRunnable>
#include <QtQml>

namespace {

class StandInRunnable : public QVideoFilterRunnable
{
public:
    explicit StandInRunnable(RecorderStandIn *recorder)
        : m_recorder(recorder)
    { }

    QVideoFrame run(QVideoFrame *input, const QVideoSurfaceFormat &, RunFlags) override
    {
        m_recorder->frameSeen();
        return *input;
    }

private:
    RecorderStandIn *m_recorder;
};

} // namespace

RecorderStandIn::RecorderStandIn(QObject *parent)
    : QAbstractVideoFilter(parent)
{ }

QVideoFilterRunnable *RecorderStandIn::createFilterRunnable()
{
    return new StandInRunnable(this);
}

void RecorderStandIn::setVideoFileName(const QString &name)
{
    if (name == m_videoFileName)
        return;
    m_videoFileName = name;
    emit videoFileNameChanged();
}

void RecorderStandIn::setCompressionDone(bool done)
{
    if (done == m_compressionDone)
        return;
    m_compressionDone = done;
    emit signalCompressionDone();
}

void RecorderStandIn::frameSeen()
{
    // Counted on the render thread, published on ours: one queued update per batch of frames.
    if (m_pendingFrames.fetchAndAddOrdered(1) != 0)
        return;
    // The first frame raises the pending count from 0 and queues this call; two more before it
    // runs find 1 and 2 and queue nothing. It then adds 3 and zeroes the count in one atomic step,
    // so no frame is lost and the next one queues again.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_framesSeen += m_pendingFrames.fetchAndStoreOrdered(0);
            emit framesSeenChanged();
        },
        Qt::QueuedConnection);
}

void RecorderStandIn::macTranscode()
{
    note(QStringLiteral("macTranscode"));
    // Lowered first so that a second conversion signals completion too: setting true over true
    // would emit nothing.
    setCompressionDone(false);
    if (m_transcodedFileName.isEmpty()) {
        emit recordingFailed(QStringLiteral(
            "There was a problem while making your video.  Please record it again."));
        return;
    }
    // The name goes before the flag, so a handler that sees compressionDone turn true already
    // reads the converted file.
    setVideoFileName(m_transcodedFileName);
    setCompressionDone(true);
}

void RecorderStandIn::note(const QString &call)
{
    m_calls.append(call);
    emit callsChanged();
}

void RecorderStandIn::clear()
{
    setVideoFileName(QString());
    setCompressionDone(false);
    m_transcodedFileName.clear();
    emit transcodedFileNameChanged();
    if (m_videoInUse) {
        m_videoInUse = false;
        emit videoInUseChanged();
    }
    clearCalls();
}

void RecorderStandIn::clearCalls()
{
    m_calls.clear();
    emit callsChanged();
}

static void registerRecorderStandIn()
{
    qmlRegisterType<RecorderStandIn>("TovraTest", 1, 0, "RecorderStandIn");
}
Q_COREAPP_STARTUP_FUNCTION(registerRecorderStandIn)
