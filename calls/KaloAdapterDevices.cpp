/*
 * Passes device lists and choices between the AVDeviceSource interface and the adapter. Nothing is
 * cached here: each call asks the adapter again, after checking that it still exists.
 */
#include "calls/KaloAdapterDevices.h"

#include "calls/KaloProxyAdapter.h"

KaloAdapterDevices::KaloAdapterDevices(KaloProxyAdapter *adapter)
    : m_adapter(adapter)
{ }

KaloAdapterDevices::~KaloAdapterDevices() = default;

AudioDeviceList KaloAdapterDevices::microphones() const
{
    // The QPointer turns null by itself when the adapter is destroyed, which leads to an empty
    // list here.
    if (!m_adapter)
        return {};
    const auto devices = m_adapter->audioInputDevices();
    // The halves of the adapter's pair are handed over in order, so both sides must keep the same
    // order.
    return { devices.first, devices.second };
}

AudioDeviceList KaloAdapterDevices::speakers() const
{
    if (!m_adapter)
        return {};
    const auto devices = m_adapter->audioOutputDevices();
    return { devices.first, devices.second };
}

CameraList KaloAdapterDevices::cameras() const
{
    if (!m_adapter)
        return {};
    const auto devices = m_adapter->cameraDevices();
    return { devices.first, devices.second };
}

QString KaloAdapterDevices::selectedMicrophone() const
{
    return m_adapter ? m_adapter->selectedMicrophone() : QString();
}

QString KaloAdapterDevices::selectedSpeaker() const
{
    return m_adapter ? m_adapter->selectedSpeaker() : QString();
}

QString KaloAdapterDevices::selectedCamera() const
{
    return m_adapter ? m_adapter->selectedCamera() : QString();
}

void KaloAdapterDevices::selectMicrophone(const QString &deviceName)
{
    // A choice made once the adapter is gone is dropped, not kept for later.
    if (m_adapter)
        m_adapter->selectMicrophone(deviceName);
}

void KaloAdapterDevices::selectSpeaker(const QString &deviceName)
{
    if (m_adapter)
        m_adapter->selectSpeaker(deviceName);
}

void KaloAdapterDevices::selectCamera(const QString &deviceName)
{
    if (m_adapter)
        m_adapter->selectCamera(deviceName);
}
