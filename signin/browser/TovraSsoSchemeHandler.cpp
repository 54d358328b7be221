#include "signin/browser/TovraSsoSchemeHandler.h"

#include <QWebEngineUrlRequestJob>

TovraSsoSchemeHandler::TovraSsoSchemeHandler(
    const TovraSsoBrowser::RedirectTarget &target, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_target(target)
{ }

void TovraSsoSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl target = m_target ? m_target(job->requestUrl()) : QUrl();
    if (!target.isValid() || target.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    job->redirect(target);
}
