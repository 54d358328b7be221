#pragma once

#include <QString>

// The two machine-identity values that sign-in and registration hand to the core library.
class TovraMachineIdentity
{
public:
    TovraMachineIdentity() = delete;

    // An opaque, stable per-user identifier, with ":" and the user override appended when one is
    // set. Windows: the process token's user SID. Elsewhere: a random per-user secret kept with
    // owner-only permissions in the data root (created on first use); empty when it cannot be read
    // or created.
    static QString userSid();
    static void setUserOverride(const QString &name);
    // "Desktop " and the local host name without a trailing ".local".
    static QString defaultDeviceName();
    static QString deviceNameForHost(const QString &hostName);

    static constexpr const char *kSecretFileName = "user_sid";
};
