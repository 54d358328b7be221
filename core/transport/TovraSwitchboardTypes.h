#pragma once

#include <QMetaType>
#include <QString>

// The switchboard worker's connection state.
enum SBConnectionState : int {
    SB_UNINITIALIZED = 0,
    SB_IDLE = 1, // constructed, never logged in
    SB_LOGGING_IN = 2, // socket opening
    SB_CONNECTED = 3, // socket open, certificate accepted, waiting for the Logon response
    SB_LOGGED_IN = 4,
    SB_LOGIN_FAILURE = 5, // the server refused the login; the socket is closing
    SB_LOGGED_OUT = 6, // the user logged out; the socket is closing
    SB_DISCONNECTED = 7,
};

// Why the switchboard service reports its state: the second argument of its signalState.
enum SBSessionStatus : int {
    SB_STATUS_LOGIN_TIMEOUT = 0,
    SB_STATUS_LOGIN_FAILED = 1,
    SB_STATUS_USER_LOGOUT = 2,
    SB_STATUS_LOGGED_IN = 3,
    SB_STATUS_LOGOUT = 4, // never produced
    SB_STATUS_VALIDATION_FAILURE = 5,
    SB_STATUS_CONNECTION_LOST = 6,
};
Q_DECLARE_METATYPE(SBSessionStatus)

// The code of a kick from the server, numbered as the frame's kick code.
enum SBSessionError : int {
    SB_ERROR_UNKNOWN = 0,
    SB_ERROR_PASSWORD_CHANGED = 1,
    SB_ERROR_USER_SUSPENDED = 2,
    SB_ERROR_OIDC_LOGIN_FAILED = 3,
    SB_ERROR_OIDC_NEED_MIGRATE = 4,
};
Q_DECLARE_METATYPE(SBSessionError)

// "Uninitialized", "Logging In", "Connected", "Logged In", "Login Failure", "Logged Out",
// "Disconnected"; "Unknown" for SB_IDLE and any other value (translated).
QString switchboardConnectionStateText(int state);

// The switchboard's timers in milliseconds, and the port of the local server the worker talks to
// in the headless mode. Tests shorten them.
struct TovraSwitchboardTimings
{
    int loginTimeoutMs = 10000; // from the socket's connection to the Logon response
    int statusIntervalMs = 10000; // keep-alive period
    int recoveryDelayMs = 4000; // from the flush acknowledgement to the reconnection
    int checkSpacingMs = 150; // least time between two requested message checks (legacy mode)
    int validationBaseMs = 500; // base of the sender-validation back-off
    quint16 headlessPort = 22222;
};
