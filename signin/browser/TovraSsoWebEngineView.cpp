#include "signin/browser/TovraSsoWebEngineView.h"

#include <QWebEngineView>

TovraSsoWebEngineView::TovraSsoWebEngineView()
    : m_view(new QWebEngineView())
{
    m_view->resize(800, 720);
}

TovraSsoWebEngineView::~TovraSsoWebEngineView()
{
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
