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
    if (scheme.isEmpty() || !target)
        return false;
    QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
    if (!profile->urlSchemeHandler(scheme))
        profile->installUrlSchemeHandler(scheme, new TovraSsoSchemeHandler(target, owner));
    // The engine refuses schemes of its own (http and the like) with a warning only.
    return profile->urlSchemeHandler(scheme) != nullptr;
}
