#pragma once

#include <QDebug>
#include <QQuickItem>

// Why the sign-in screens are shown. A QML type only for its enumeration: the screens read the
// keys by name after importing "TovraLoginMode" 1.0, and the numbers travel with sigLogout.
class TovraLoginMode : public QQuickItem
{
    Q_OBJECT

public:
    enum Mode {
        LOGIN_NATIVE = 0,
        LOGIN_SSO_KICKOUT = 1,
        LOGIN_SSO_EXPIRED = 2,
        LOGIN_SSO_MIGRATION = 3,
        LOGIN_RESET = 4,
    };
    Q_ENUM(Mode)

    explicit TovraLoginMode(QQuickItem *parent = nullptr);
    ~TovraLoginMode() override;
};
