#pragma once

#include "signin/TovraSsoBrowser.h"

class QObject;
class QWebEngineView;

// The identity provider's page in an embedded browser window of its own (no parent): one window
// for every page of a sign-on, closed and deleted with this object. The user closing it is
// reported through closedByUser().
class TovraSsoWebEngineView : public TovraSsoWindow
{
public:
    explicit TovraSsoWebEngineView(const ClosedByUser &closed);
    ~TovraSsoWebEngineView() override;
    TovraSsoWebEngineView(const TovraSsoWebEngineView &) = delete;
    TovraSsoWebEngineView &operator=(const TovraSsoWebEngineView &) = delete;

    void open(const QUrl &url) override;
    bool handleRedirectScheme(const QByteArray &scheme, const RedirectTarget &target) override;
    QWebEngineView *view() const { return m_view; }

private:
    QWebEngineView *m_view; // owned
    QObject *m_watcher; // child of m_view: reports the user's close
};
