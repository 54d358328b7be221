/*
 * Turns a service state into its translated display name. The name is looked up at each call, so
 * it follows the translators installed at that time.
 */
#include "core/api/TovraServiceState.h"

#include <QCoreApplication>

QString serviceStateName(TovraServiceState state)
{
    switch (state) {
    case ServiceUninitialized:
        return QCoreApplication::translate("TovraServiceState", "Uninitialized");
    case ServiceStarted:
        return QCoreApplication::translate("TovraServiceState", "Started");
    case ServiceLoggedIn:
        return QCoreApplication::translate("TovraServiceState", "Logged In");
    case ServiceLoggedOut:
        return QCoreApplication::translate("TovraServiceState", "Logged Out");
    case ServiceShutdown:
        return QCoreApplication::translate("TovraServiceState", "Shutdown");
    }
    // Reached by a number cast to the enum that matches none of its values, such as 7.
    return QCoreApplication::translate("TovraServiceState", "Unknown");
}
