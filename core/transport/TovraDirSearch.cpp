#include "core/transport/TovraDirSearch.h"

#include "core/transport/TovraDirSearchQueries.h"

namespace TovraCore {

TovraDirSearch::TovraDirSearch(QObject *parent, ServerRepoQuery::Poster poster)
    : QObject(parent)
{
    // The queries are children: they go after the mixer, whose handlers point at them.
    m_mixer.addQuery(new DBRepoQuery(this), false);
    m_mixer.addQuery(new ServerRepoQuery(this, std::move(poster)), false);
    m_state = Ready;
}

TovraDirSearch::~TovraDirSearch()
{
    m_state = Destroying;
    m_mixer.cancel();
}

void TovraDirSearch::search(const QString &text)
{
    if (m_state == Ready)
        m_mixer.search(text);
}

void TovraDirSearch::cancel()
{
    if (m_state == Ready)
        m_mixer.cancel();
}

} // namespace TovraCore
