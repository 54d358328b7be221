#pragma once

#include <QAbstractVideoFilter>
#include <QAtomicInt>
#include <QString>
#include <QStringList>

// `RecorderStandIn` (TovraTest 1.0): the camera recorder as the verification screens see it, a
// video filter whose properties the test writes and whose commands it records, in call order, in
// `calls`. Frames pass the filter unchanged and are counted. Published as `windowsCameraRecorder`
// by tests/qml/fakes. Lives on the GUI thread; the filter runnable runs on the render thread.
class RecorderStandIn : public QAbstractVideoFilter
{
    Q_OBJECT
    Q_PROPERTY(
        QString videoFileName READ videoFileName WRITE setVideoFileName NOTIFY videoFileNameChanged)
    Q_PROPERTY(bool compressionDone READ compressionDone WRITE setCompressionDone NOTIFY
            signalCompressionDone)
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)
    // What macTranscode() publishes as the converted file; empty: the camera made no file, and
    // the conversion fails as the recorder's does.
    Q_PROPERTY(
        QString transcodedFileName MEMBER m_transcodedFileName NOTIFY transcodedFileNameChanged)
    Q_PROPERTY(int framesSeen READ framesSeen NOTIFY framesSeenChanged)
    // As the recorder's: a recorded video is still being compressed or sent.
    Q_PROPERTY(bool videoInUse MEMBER m_videoInUse NOTIFY videoInUseChanged)

public:
    explicit RecorderStandIn(QObject *parent = nullptr);

    QVideoFilterRunnable *createFilterRunnable() override;

    QString videoFileName() const { return m_videoFileName; }
    void setVideoFileName(const QString &name);
    bool compressionDone() const { return m_compressionDone; }
    void setCompressionDone(bool done);
    QStringList calls() const { return m_calls; }
    int framesSeen() const { return m_framesSeen; }

    // Called by the runnable on the render thread.
    void frameSeen();

    Q_INVOKABLE void record() { note(QStringLiteral("record")); }
    Q_INVOKABLE void stop() { note(QStringLiteral("stop")); }
    Q_INVOKABLE void deleteVideoFiles2() { note(QStringLiteral("deleteVideoFiles2")); }
    // As the recorder: not done while converting, then the converted file; without one, the
    // recorder's recordingFailed with its text, before macTranscode() returns.
    Q_INVOKABLE void macTranscode();
    // Lets a test put its own events in the same ordered log.
    Q_INVOKABLE void note(const QString &call);
    // Back to a fresh recorder: no file, not done, no video in use, no calls.
    Q_INVOKABLE void clear();
    Q_INVOKABLE void clearCalls();

signals:
    void videoFileNameChanged();
    void signalCompressionDone();
    void callsChanged();
    void transcodedFileNameChanged();
    void framesSeenChanged();
    void videoInUseChanged();
    // As the recorder's: from macTranscode() without a file, or raised by the test for a
    // recording that left no video.
    void recordingFailed(const QString &message);

private:
    QString m_videoFileName;
    bool m_compressionDone = false;
    QStringList m_calls;
    QString m_transcodedFileName;
    int m_framesSeen = 0;
    bool m_videoInUse = false;
    QAtomicInt m_pendingFrames;
};
