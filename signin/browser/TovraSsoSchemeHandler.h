#pragma once

#include "signin/TovraSsoBrowser.h"

#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

// Sends the browser's navigations to the redirect scheme where the target says (the sign-on's
// local listener, query unchanged), and refuses them when it names no place.
class TovraSsoSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    TovraSsoSchemeHandler(const TovraSsoBrowser::RedirectTarget &target, QObject *parent);

    // Hands profile's navigations to scheme over to target while owner lives; a scheme that
    // already has a handler keeps it. False when the browser refuses the scheme.
    static bool install(QWebEngineProfile *profile, const QByteArray &scheme,
        const TovraSsoBrowser::RedirectTarget &target, QObject *owner);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    TovraSsoBrowser::RedirectTarget m_target;
};
