#pragma once

#include <QMetaType>
#include <QString>

// The login state of a service worker.
enum TovraThreadState : int {
    ThreadUninitialized = 0,
    ThreadLoggedIn = 1,
    ThreadLoggedOut = 2,
};
Q_DECLARE_METATYPE(TovraThreadState)

// "Uninitialized", "Logged In", "Logged Out" (translated).
QString tovraSessionStateText(TovraThreadState state);
