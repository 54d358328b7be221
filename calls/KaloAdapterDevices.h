#pragma once

#include "calls/AVDeviceSource.h"

#include <QPointer>

class KaloProxyAdapter;

// The call-media adapter's device snapshot and choices as a device source. An adapter that is
// gone reads as one without devices or choices. Used on the adapter's thread (the GUI thread).
class KaloAdapterDevices : public AVDeviceSource
{
public:
    explicit KaloAdapterDevices(KaloProxyAdapter *adapter);
    ~KaloAdapterDevices() override;

    AudioDeviceList microphones() const override;
    AudioDeviceList speakers() const override;
    CameraList cameras() const override;
    QString selectedMicrophone() const override;
    QString selectedSpeaker() const override;
    QString selectedCamera() const override;
    void selectMicrophone(const QString &deviceName) override;
    void selectSpeaker(const QString &deviceName) override;
    void selectCamera(const QString &deviceName) override;

private:
    QPointer<KaloProxyAdapter> m_adapter;
};
