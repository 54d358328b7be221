/*
 * Serves the plugin interface by forwarding: windows come from the web engine view class, redirect
 * schemes from the scheme handler.
 */
#include "signin/browser/TovraSsoBrowserPlugin.h"

#include "signin/browser/TovraSsoSchemeHandler.h"
#include "signin/browser/TovraSsoWebEngineView.h"

#include <QWebEngineProfile>

TovraSsoWindow *TovraSsoBrowserPlugin::createWindow(
    const TovraSsoWindow::ClosedByUser &closedByUser)
{
    return new TovraSsoWebEngineView(closedByUser);
}

bool TovraSsoBrowserPlugin::handleRedirectScheme(
    const QByteArray &scheme, QObject *owner, const RedirectTarget &target)
{
    // Passing owner as the handler's parent ends the handler when owner is deleted.
    return TovraSsoSchemeHandler::install(
        QWebEngineProfile::defaultProfile(), scheme, target, owner);
}
