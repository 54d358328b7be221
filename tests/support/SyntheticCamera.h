#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QVariant>

class QAbstractVideoSurface;

// A camera for machines without one: feeds a still picture, 15 frames a second, 640×480 YUV420P
// with the picture centred on black, to a VideoOutput's own `videoSurface`. The VideoOutput's
// `source` stays the screen's camera (which has no service here), and every frame passes the
// output's `filters` as a real camera frame would. Registered for QML as SyntheticCamera in
// TovraTest 1.0. Lives on the GUI thread.
class SyntheticCamera : public QObject
{
    Q_OBJECT
    // The VideoOutput fed; a new target stops the old one's surface and starts the new one's.
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    // A file (path or URL text) or a QImage; an empty or unreadable one stops the frames.
    Q_PROPERTY(QVariant image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    // Frames presented since the target or the picture last changed.
    Q_PROPERTY(int framesSent READ framesSent NOTIFY framesSentChanged)

public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    static constexpr int kFramesPerSecond = 15;

    explicit SyntheticCamera(QObject *parent = nullptr);
    ~SyntheticCamera() override;

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    QVariant image() const { return m_image; }
    void setImage(const QVariant &image);
    bool running() const { return m_running; }
    void setRunning(bool running);
    int framesSent() const { return m_framesSent; }

    // The frame bytes for a picture: the Y plane, then U and V at half size each way.
    static QByteArray yuv420pFrame(const QImage &picture);

    // Registers the QML type; called by the QML test runner and the gallery.
    static void registerQmlType();

signals:
    void targetChanged();
    void imageChanged();
    void runningChanged();
    void framesSentChanged();

private:
    void restart();
    void stopSurface();
    void sendFrame();

    QPointer<QQuickItem> m_target;
    QPointer<QAbstractVideoSurface> m_surface; // the target's, started by us
    QVariant m_image;
    QByteArray m_frame;
    QTimer m_timer;
    bool m_running = true;
    int m_framesSent = 0;
};
