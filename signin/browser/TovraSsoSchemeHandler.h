#pragma once

#include "signin/TovraSsoBrowser.h"

#include <QWebEngineUrlSchemeHandler>

// Sends the browser's navigations to the redirect scheme where the target says (the sign-on's
// local listener, query unchanged), and refuses them when it names no place.
class TovraSsoSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    TovraSsoSchemeHandler(const TovraSsoBrowser::RedirectTarget &target, QObject *parent);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    TovraSsoBrowser::RedirectTarget m_target;
};
