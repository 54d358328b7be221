/*
 * Maps a connection state number to its translated display text. Taking a plain int lets a caller
 * pass a number outside the enumeration, which falls to the last return.
 */
#include "core/transport/TovraSwitchboardTypes.h"

#include <QCoreApplication>

QString switchboardConnectionStateText(int state)
{
    // Qt looks a translation up by this context together with the source text; changing either one
    // loses the existing translation and shows the English words.
    const char *context = "TovraSwitchboardThread";
    switch (state) {
    case SB_UNINITIALIZED:
        return QCoreApplication::translate(context, "Uninitialized");
    case SB_LOGGING_IN:
        return QCoreApplication::translate(context, "Logging In");
    case SB_CONNECTED:
        return QCoreApplication::translate(context, "Connected");
    case SB_LOGGED_IN:
        return QCoreApplication::translate(context, "Logged In");
    case SB_LOGIN_FAILURE:
        return QCoreApplication::translate(context, "Login Failure");
    case SB_LOGGED_OUT:
        return QCoreApplication::translate(context, "Logged Out");
    case SB_DISCONNECTED:
        return QCoreApplication::translate(context, "Disconnected");
    default:
        break;
    }
    return QCoreApplication::translate(context, "Unknown");
}
