/*
 * Answers each request to a redirect scheme by asking the target callback for a URL, then
 * redirects the job there or denies it.
 */
#include "signin/browser/TovraSsoSchemeHandler.h"

#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>

TovraSsoSchemeHandler::TovraSsoSchemeHandler(
    const TovraSsoBrowser::RedirectTarget &target, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_target(target)
{ }

void TovraSsoSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    // With no callback the URL stays default-constructed, which is invalid, so the check below
    // denies the request.
    const QUrl target = m_target ? m_target(job->requestUrl()) : QUrl();
    if (!target.isValid() || target.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    job->redirect(target);
}

bool TovraSsoSchemeHandler::install(QWebEngineProfile *profile, const QByteArray &scheme,
    const TovraSsoBrowser::RedirectTarget &target, QObject *owner)
{
    if (!profile || scheme.isEmpty() || !target)
        return false;
    // An existing handler keeps its own target and owner, so true can be returned without target
    // being used.
    if (!profile->urlSchemeHandler(scheme))
        profile->installUrlSchemeHandler(scheme, new TovraSsoSchemeHandler(target, owner));
    // The engine refuses schemes of its own (http and the like) with a warning only.
    return profile->urlSchemeHandler(scheme) != nullptr;
}
