#include "calls/AVDeviceSelectionHelper.h"

#include "calls/KaloAdapterDevices.h"
#include "calls/KaloProxyAdapter.h"

AVDeviceSelectionHelper::AVDeviceSelectionHelper(KaloProxyAdapter *adapter, QObject *parent)
    : AVDeviceSelectionHelper(
        adapter ? std::make_unique<KaloAdapterDevices>(adapter) : nullptr, parent)
{
    // The adapter's snapshot stays empty until a call's session lists the devices, mostly after
    // the call window has read it: copy it again whenever the session finds it changed. Queued
    // from the session's thread.
    if (adapter)
        connect(adapter, &KaloProxyAdapter::devicesChanged, this, &AVDeviceSelectionHelper::refresh,
            Qt::QueuedConnection);
}

AVDeviceSelectionHelper::AVDeviceSelectionHelper(
    std::unique_ptr<AVDeviceSource> source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{ }

AVDeviceSelectionHelper::~AVDeviceSelectionHelper() = default;

QString AVDeviceSelectionHelper::selectedMicrophone() const
{
    return m_source ? m_source->selectedMicrophone() : QString();
}

QString AVDeviceSelectionHelper::selectedSpeaker() const
{
    return m_source ? m_source->selectedSpeaker() : QString();
}

QString AVDeviceSelectionHelper::selectedCamera() const
{
    return m_source ? m_source->selectedCamera() : QString();
}

void AVDeviceSelectionHelper::refresh()
{
    if (!m_source)
        return;
    // Three copies, each consistent in itself; they may come from two ticks of the media.
    const AudioDeviceList microphones = m_source->microphones();
    const AudioDeviceList speakers = m_source->speakers();
    const CameraList cameras = m_source->cameras();
    m_availableMicrophones = microphones.names;
    m_defaultMicrophone = microphones.defaultName;
    m_availableSpeakers = speakers.names;
    m_defaultSpeaker = speakers.defaultName;
    m_availableCameras = cameras.names;
    m_cameraDescriptions = cameras.descriptions;
    emit devicesChanged();
}

void AVDeviceSelectionHelper::selectMicrophone(const QString &deviceName)
{
    if (deviceName == selectedMicrophone())
        return;
    if (m_source)
        m_source->selectMicrophone(deviceName);
    emit selectedMicrophoneChanged();
}

void AVDeviceSelectionHelper::selectSpeaker(const QString &deviceName)
{
    if (deviceName == selectedSpeaker())
        return;
    if (m_source)
        m_source->selectSpeaker(deviceName);
    emit selectedSpeakerChanged();
}

void AVDeviceSelectionHelper::selectCamera(const QString &deviceName)
{
    if (deviceName == selectedCamera())
        return;
    if (m_source)
        m_source->selectCamera(deviceName);
    emit selectedCameraChanged();
}
