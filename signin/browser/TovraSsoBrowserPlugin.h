#pragma once

#include "signin/TovraSsoBrowser.h"

#include <QObject>

// The module's entry: the web engine's windows and redirect schemes. Lives on the GUI thread.
class TovraSsoBrowserPlugin : public QObject, public TovraSsoBrowser
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TovraSsoBrowser_iid)
    Q_INTERFACES(TovraSsoBrowser)

public:
    TovraSsoWindow *createWindow(const TovraSsoWindow::ClosedByUser &closedByUser) override;
    bool handleRedirectScheme(
        const QByteArray &scheme, QObject *owner, const RedirectTarget &target) override;
};
