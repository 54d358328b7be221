#include "signin/browser/TovraSsoWebEngineView.h"

#include "signin/browser/TovraSsoSchemeHandler.h"

#include <QEvent>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

// Tells the window of every close of its view: the window itself closes it only when deleted,
// after the watcher has gone, so a close seen here is the user's.
class TovraSsoCloseWatcher : public QObject
{
public:
    TovraSsoCloseWatcher(const std::function<void()> &closed, QObject *parent)
        : QObject(parent)
        , m_closed(closed)
    { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            m_closed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_closed;
};

TovraSsoWebEngineView::TovraSsoWebEngineView(const ClosedByUser &closed)
    : TovraSsoWindow(closed)
    , m_view(new QWebEngineView())
{
    m_view->resize(800, 720);
    m_watcher = new TovraSsoCloseWatcher([this] { closedByUser(); }, m_view);
    m_view->installEventFilter(m_watcher);
}

TovraSsoWebEngineView::~TovraSsoWebEngineView()
{
    delete m_watcher; // closing it now is not the user's doing
    m_view->close();
    delete m_view;
}

void TovraSsoWebEngineView::open(const QUrl &url)
{
    m_view->load(url);
    m_view->show();
    m_view->raise();
    m_view->activateWindow();
}

bool TovraSsoWebEngineView::handleRedirectScheme(
    const QByteArray &scheme, const RedirectTarget &target)
{
    // The handler goes with the window: the next window hands the scheme over again.
    return TovraSsoSchemeHandler::install(m_view->page()->profile(), scheme, target, m_view);
}
