#pragma once

#include <QObject>

// The sign-in screen a sign-out leads to, shared by the native code and the screens.
class TovraLoginMode
{
    Q_GADGET
public:
    enum Mode {
        LOGIN_NATIVE = 0,
        LOGIN_SSO_KICKOUT = 1,
        LOGIN_SSO_EXPIRED = 2,
        LOGIN_SSO_MIGRATION = 3,
        LOGIN_RESET = 4,
    };
    Q_ENUM(Mode)
};
