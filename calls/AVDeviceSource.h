#pragma once

#include <QString>
#include <QStringList>

// One audio direction of the call media's device snapshot.
struct AudioDeviceList
{
    QStringList names;
    QString defaultName;
};

// The cameras of the snapshot; description i belongs to name i.
struct CameraList
{
    QStringList names;
    QStringList descriptions;
};

// What the device menus need of the call media: its device snapshot and the devices chosen for
// the call. Each call is one consistent copy taken under the media's own lock; any thread.
class AVDeviceSource
{
public:
    virtual ~AVDeviceSource() = default;
    virtual AudioDeviceList microphones() const = 0;
    virtual AudioDeviceList speakers() const = 0;
    virtual CameraList cameras() const = 0;
    // The stored choice; empty until one was made.
    virtual QString selectedMicrophone() const = 0;
    virtual QString selectedSpeaker() const = 0;
    virtual QString selectedCamera() const = 0;
    // Stores a choice and returns at once; the media applies it on its next tick.
    virtual void selectMicrophone(const QString &deviceName) = 0;
    virtual void selectSpeaker(const QString &deviceName) = 0;
    virtual void selectCamera(const QString &deviceName) = 0;
};
