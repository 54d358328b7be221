#include "core/transport/TovraDirSearchMixer.h"

#include "core/api/DirSearchEntry.h"
#include "core/store/TovraGlobalLists.h"
#include "core/transport/TovraTransportLog.h"

#include <QCoreApplication>
#include <QDebug>

namespace TovraCore {

// ---- Handler
// ----------------------------------------------------------------------------------------

QueryHandler::QueryHandler(BaseRepoQuery *query, bool replaceDuplicates, QObject *parent)
    : QObject(parent)
    , m_query(query)
    , m_replaceDuplicates(replaceDuplicates)
{
    static const bool registered = [] {
        qRegisterMetaType<QueryHandler *>("QueryHandler*");
        qRegisterMetaType<QueryHandler *>("TovraCore::QueryHandler*");
        return true;
    }();
    Q_UNUSED(registered)
}

void QueryHandler::slotSearchDone(
    TovraDirSearchQueryState state, QList<DirSearchEntry *> results, int requestId)
{
    // The reply was queued before the query started another search: it belongs to no search
    // that is still waiting.
    if (!m_query || requestId != m_query->currentRequestId()) {
        qDeleteAll(results);
        return;
    }
    m_state = state;
    emit signalSearchDone(this, results, requestId);
}

// ---- Mixer
// ------------------------------------------------------------------------------------------

QueryMixer::QueryMixer(QObject *parent)
    : QObject(parent)
{ }

QueryMixer::~QueryMixer()
{
    // Replies still queued to the handlers or to this mixer carry entries only their slots
    // release: deliver them now, unmerged, rather than let the queue drop them with us.
    m_active = false;
    for (QueryHandler *handler : qAsConst(m_handlers))
        QCoreApplication::sendPostedEvents(handler, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    for (QueryHandler *handler : qAsConst(m_handlers)) {
        disconnect(handler, nullptr, this, nullptr);
        if (handler->query())
            disconnect(handler->query(), nullptr, handler, nullptr);
    }
    qDeleteAll(m_handlers);
    clearResults();
}

bool QueryMixer::addQuery(BaseRepoQuery *query, bool replaceDuplicates)
{
    auto *handler = new QueryHandler(query, replaceDuplicates);
    connect(query, &BaseRepoQuery::searchDone, handler, &QueryHandler::slotSearchDone,
        Qt::QueuedConnection);
    m_handlers.append(handler);
    connect(handler, &QueryHandler::signalSearchDone, this, &QueryMixer::queryHandlerSearchDone,
        Qt::QueuedConnection);
    return true;
}

void QueryMixer::clearResults()
{
    qDeleteAll(m_results);
    m_results.clear();
}

bool QueryMixer::cancel()
{
    m_active = false;
    m_replies = 0;
    if (m_handlers.isEmpty())
        return false;
    clearResults();
    for (QueryHandler *handler : qAsConst(m_handlers)) {
        if (handler->state() != QueryRunning || handler->query()->cancel())
            handler->markCancelled();
    }
    return true;
}

bool QueryMixer::search(const QString &text)
{
    if (m_handlers.isEmpty())
        return false;
    cancel();
    m_active = true;
    for (QueryHandler *handler : qAsConst(m_handlers)) {
        if (handler->state() != QueryRunning)
            handler->query()->search(text);
    }
    return true;
}

void QueryMixer::queryHandlerSearchDone(
    QueryHandler *handler, QList<DirSearchEntry *> results, int requestId)
{
    // Cancelled since, or relayed just before a newer search started: nobody waits for them.
    if (!m_active || !handler || requestId != handler->query()->currentRequestId()) {
        qDeleteAll(results);
        return;
    }
    for (DirSearchEntry *entry : qAsConst(results)) {
        const QString key = entry->username;
        if (!m_results.contains(key)) {
            m_results.insert(key, entry);
        } else if (handler->replaceDuplicates()) {
            delete m_results.take(key);
            m_results.insert(key, entry);
        } else {
            delete entry; // the first entry under a name wins
        }
    }
    // One set per search: the queries of a search reply at different times, and the receiver
    // replaces its search rows with every set it gets.
    if (++m_replies < m_handlers.size())
        return;
    qCDebug(lcTransport) << "Got search result, is done, entries =" << m_results.size();
    const TovraSearchResultMap merged = m_results;
    m_results.clear(); // the receiver owns the entries now
    m_replies = 0;
    tovraUserList()->emitSearchItems(merged);
}

} // namespace TovraCore
