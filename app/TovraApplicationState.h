#pragma once

#include <QMetaType>

// The phase of a session the program is in; never saved.
enum TovraApplicationState : int {
    UNINITIALIZED = 0,
    INITIALIZED = 1,
    LOGIN_STARTED = 2,
    LOGIN_COMPLETE = 3,
    RELOGIN_STARTED = 4,
    RELOGIN_COMPLETE = 5,
    RELOGIN_FAILED = 6,
    STARTED = 7,
    LOGOUT = 8,
    SUSPENDING = 9,
    SLEEP = 10,
    WAKE = 11,
};
Q_DECLARE_METATYPE(TovraApplicationState)
