#include "core/transport/TovraDirSearchQueries.h"

#include "core/api/DirSearchEntry.h"
#include "core/api/TovraDirectorySearchContext.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/transport/TovraTransportLog.h"

#include <QDebug>
#include <QMetaObject>

#include <atomic>

namespace TovraCore {

namespace {

// Process-wide: queries and searches are made on more than one thread (each service's own, tests).
std::atomic<int> s_queryIds { 0 };
std::atomic<int> s_requestIds { 0 };

bool postThroughRuntime(TovraRequestContext *context)
{
    // Not auto-deleted: the completion is only queued to the query, and a context deleted on the
    // task thread would be gone before the query reads it. The query releases it.
    return runtimePostRequest(context, false, 0);
}

} // namespace

BaseRepoQuery::BaseRepoQuery(Kind kind, QObject *parent)
    : QObject(parent)
    , m_queryId(++s_queryIds)
    , m_kind(kind)
{
    static const bool registered = [] {
        qRegisterMetaType<TovraDirSearchQueryState>("tovraDirSearchQueryState");
        qRegisterMetaType<TovraDirSearchQueryState>("TovraCore::TovraDirSearchQueryState");
        qRegisterMetaType<QList<DirSearchEntry *>>("QList<DirSearchEntry*>");
        qRegisterMetaType<QList<DirSearchEntry *>>("QList<TovraCore::DirSearchEntry*>");
        qRegisterMetaType<DirSearchEntry *>("TovraCore::DirSearchEntry*");
        return true;
    }();
    Q_UNUSED(registered)
}

BaseRepoQuery::~BaseRepoQuery()
{
    qDeleteAll(m_results);
}

TovraDirSearchQueryState BaseRepoQuery::search(const QString &)
{
    return QueryDone;
}

bool BaseRepoQuery::cancel()
{
    return false;
}

int BaseRepoQuery::beginRequest()
{
    m_requestId = ++s_requestIds;
    return m_requestId;
}

void BaseRepoQuery::finishSearch(TovraDirSearchQueryState state, const char *banner)
{
    m_state = state;
    int server = 0;
    for (const DirSearchEntry *entry : qAsConst(m_results))
        server += entry->kind == DirSearchEntry::kServerResult ? 1 : 0;
    // Counts only: the names the user looked for stay out of the log.
    qCDebug(lcTransport).nospace()
        << banner << ": query " << m_queryId << " state " << int(state) << ", " << m_results.size()
        << " entries (" << server << " server, " << m_results.size() - server << " local)";
    const QList<DirSearchEntry *> results = m_results;
    m_results.clear(); // the entries travel on
    emit searchDone(state, results, m_requestId);
}

// ---- Server
// ---------------------------------------------------------------------------------------

ServerRepoQuery::ServerRepoQuery(QObject *parent, Poster poster)
    : BaseRepoQuery(Server, parent)
    , m_poster(poster ? std::move(poster) : Poster(&postThroughRuntime))
{ }

TovraDirSearchQueryState ServerRepoQuery::search(const QString &text)
{
    const int requestId = beginRequest();
    auto *context = new TovraDirectorySearchContext(text, requestId);
    // A query gone before the reply leaves the context to delete itself once its run has ended.
    context->handOverWhenDestroyed(this);
    connect(context, &TovraDirectorySearchContext::signalRequestCompleted, this,
        &ServerRepoQuery::onResponse);
    if (!m_poster(context)) {
        // No task service: no reply would ever come, and a merge waiting for this query would
        // never end. The search fails at once instead.
        qCDebug(lcTransport) << "Directory search: request not posted.";
        delete context;
        finishSearch(QueryFailed, "Server Search");
        return QueryFailed;
    }
    m_state = QueryRunning;
    return QueryRunning;
}

void ServerRepoQuery::onResponse(TovraDirectorySearchContext *context)
{
    if (!context)
        return;
    context->keepOwnership();
    context->deleteLater();
    if (context->requestId != currentRequestId()) {
        // A newer search has started: its own reply is the one that counts. Emitting this one
        // would replace newer results with stale ones.
        qCDebug(lcTransport) << "Response back from cancelled query!";
        m_state = QueryCancelled;
        return;
    }
    if (!context->succeeded())
        finishSearch(QueryFailed, "Server Search");
    else {
        m_results = context->results();
        finishSearch(QueryDone, "Server Search");
    }
}

// ---- Local users
// ----------------------------------------------------------------------------------

DBRepoQuery::DBRepoQuery(QObject *parent)
    : BaseRepoQuery(LocalDatabase, parent)
{ }

TovraDirSearchQueryState DBRepoQuery::search(const QString &text)
{
    beginRequest();
    const QString needle = text.toLower();
    QList<TovraUser *> users;
    TovraUser::getAllUsers(users);
    for (TovraUser *user : qAsConst(users)) {
        const QString displayName = user->getDisplayName(false);
        const QString userName = user->getUserName();
        if (!displayName.toLower().contains(needle) && !userName.toLower().contains(needle))
            continue;
        m_results.append(new DirSearchEntry(kLocalResult, m_results.size(), userName,
            user->userId(), displayName, user->getNetworkFlag() != 0, user));
    }
    finishSearch(QueryDone, "DB Search");
    return QueryDone;
}

} // namespace TovraCore
