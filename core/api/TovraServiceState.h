#pragma once

#include <QMetaType>
#include <QString>

// The state a service reports through its signalState.
enum TovraServiceState : int {
    ServiceUninitialized = 0,
    ServiceStarted = 1,
    ServiceLoggedIn = 2,
    ServiceLoggedOut = 3,
    ServiceShutdown = 4,
};
Q_DECLARE_METATYPE(TovraServiceState)

// The translatable state name ("Uninitialized", "Started", "Logged In", "Logged Out", "Shutdown").
QString serviceStateName(TovraServiceState state);
