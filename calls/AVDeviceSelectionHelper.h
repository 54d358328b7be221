#pragma once

#include "calls/AVDeviceSource.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class KaloProxyAdapter;

// The call window's camera, microphone and speaker menus: copies of the call media's device
// lists as of the last refresh(), and the choices, which live in the media and are read afresh.
// Over an adapter, refreshes itself whenever the adapter's snapshot changes. Enumerates nothing
// itself. Lives on the GUI thread.
class AVDeviceSelectionHelper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList availableMicrophones READ availableMicrophones NOTIFY devicesChanged)
    Q_PROPERTY(QStringList availableSpeakers READ availableSpeakers NOTIFY devicesChanged)
    Q_PROPERTY(QStringList availableCameras READ availableCameras NOTIFY devicesChanged)
    Q_PROPERTY(QStringList cameraDescriptions READ cameraDescriptions NOTIFY devicesChanged)
    Q_PROPERTY(QString defaultMicrophone READ defaultMicrophone NOTIFY devicesChanged)
    Q_PROPERTY(QString defaultSpeaker READ defaultSpeaker NOTIFY devicesChanged)
    Q_PROPERTY(QString selectedMicrophone READ selectedMicrophone NOTIFY selectedMicrophoneChanged)
    Q_PROPERTY(QString selectedSpeaker READ selectedSpeaker NOTIFY selectedSpeakerChanged)
    Q_PROPERTY(QString selectedCamera READ selectedCamera NOTIFY selectedCameraChanged)

public:
    // adapter: not owned, may be null (then every list and choice stays empty); its snapshot's
    // changes are followed.
    AVDeviceSelectionHelper(KaloProxyAdapter *adapter, QObject *parent);
    // source: the call media's devices; null as for a null adapter.
    AVDeviceSelectionHelper(std::unique_ptr<AVDeviceSource> source, QObject *parent);
    ~AVDeviceSelectionHelper() override;

    QStringList availableMicrophones() const { return m_availableMicrophones; }
    QStringList availableSpeakers() const { return m_availableSpeakers; }
    QStringList availableCameras() const { return m_availableCameras; }
    QStringList cameraDescriptions() const { return m_cameraDescriptions; }
    QString defaultMicrophone() const { return m_defaultMicrophone; }
    QString defaultSpeaker() const { return m_defaultSpeaker; }
    QString selectedMicrophone() const;
    QString selectedSpeaker() const;
    QString selectedCamera() const;

signals:
    void devicesChanged();
    void selectedMicrophoneChanged();
    void selectedSpeakerChanged();
    void selectedCameraChanged();

public slots:
    // Copies the media's lists anew; announces devicesChanged even when nothing changed.
    void refresh();
    // Passes a name that differs from the current choice on, unchecked against the lists.
    void selectMicrophone(const QString &deviceName);
    void selectSpeaker(const QString &deviceName);
    void selectCamera(const QString &deviceName);

private:
    std::unique_ptr<AVDeviceSource> m_source;
    QStringList m_availableMicrophones;
    QStringList m_availableSpeakers;
    QStringList m_availableCameras;
    QStringList m_cameraDescriptions;
    QString m_defaultMicrophone;
    QString m_defaultSpeaker;
};
