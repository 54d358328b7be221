/*
 * Moves the shared application state and opens the bootstrap settings; the new state is stored
 * before it is logged.
 */
#include "app/TovraMainState.h"

#include "app/ProductIdentity.h"
#include "app/TovraAppLog.h"
#include "app/tovraMain.h"

// QSettings takes the organisation first, so the product's application name fills that place here.
TovraNetworkSettings::TovraNetworkSettings()
    : QSettings(ProductIdentity::applicationName(), QStringLiteral("bootstrap"))
{ }

void TovraMainState::setApplicationState(TovraApplicationState newState, bool log)
{
    applicationState = newState;
    if (log)
        qCInfo(lcApp).noquote() << QStringLiteral("APPLICATION STATE TRANSITION: ")
                + tovraMain::applicationStateName(newState);
}
