#include "core/api/TovraOnlineCheck.h"

#include "core/api/TovraApiHost.h"

#include <QNetworkConfigurationManager>

// The bearer classes are deprecated in 5.15 but are the only source of the answer in Qt 5.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

bool tovraNetworkIsOnline(QNetworkConfigurationManager *&manager, QObject *parent)
{
    if (TovraApiHost *host = apiHost())
        return host->networkIsOnline(manager, parent);
    return tovraBearerIsOnline(manager, parent);
}

bool tovraBearerIsOnline(QNetworkConfigurationManager *&manager, QObject *parent)
{
    if (!manager)
        manager = new QNetworkConfigurationManager(parent);
    if (manager->allConfigurations().isEmpty())
        return true;
    return manager->isOnline();
}
QT_WARNING_POP
