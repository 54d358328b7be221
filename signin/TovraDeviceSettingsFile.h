#pragma once

#include <QByteArray>

// The device settings file "ds.tvr" in the data folder: the device salt that, with the system's
// user identifier, gives this device's keys. Written whole, atomically, readable by its owner only.
namespace TovraDeviceSettingsFile {
QByteArray read(); // empty when missing
bool write(const QByteArray &salt);
} // namespace TovraDeviceSettingsFile
