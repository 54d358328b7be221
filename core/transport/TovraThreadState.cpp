/*
 * Gives the translated text of a worker's login state. ThreadUninitialized and a number outside
 * the enumeration, such as 3, share the last return.
 */
#include "core/transport/TovraThreadState.h"

#include <QCoreApplication>

QString tovraSessionStateText(TovraThreadState state)
{
    switch (state) {
    case ThreadLoggedIn:
        return QCoreApplication::translate("TovraThreadState", "Logged In");
    case ThreadLoggedOut:
        return QCoreApplication::translate("TovraThreadState", "Logged Out");
    case ThreadUninitialized:
        break;
    }
    return QCoreApplication::translate("TovraThreadState", "Uninitialized");
}
