#pragma once

#include "core/store/TovraSearchResult.h"
#include "core/transport/TovraDirSearchQueries.h"

#include <QList>
#include <QObject>
#include <QString>

namespace TovraCore {

// Relays one query's replies to the mixer, dropping those of a search the query has moved past.
class QueryHandler : public QObject
{
    Q_OBJECT
public:
    QueryHandler(BaseRepoQuery *query, bool replaceDuplicates, QObject *parent = nullptr);

    BaseRepoQuery *query() const { return m_query; }
    bool replaceDuplicates() const { return m_replaceDuplicates; }
    TovraDirSearchQueryState state() const { return m_state; }
    void markCancelled() { m_state = QueryCancelled; }

public slots:
    void slotSearchDone(TovraCore::TovraDirSearchQueryState state,
        QList<TovraCore::DirSearchEntry *> results, int requestId);

signals:
    void signalSearchDone(TovraCore::QueryHandler *handler,
        QList<TovraCore::DirSearchEntry *> results, int requestId);

private:
    BaseRepoQuery *m_query; // not owned
    const bool m_replaceDuplicates;
    TovraDirSearchQueryState m_state = QueryNotRun;
};

// Runs every query of a search and merges their results by user name. The merged set is handed to
// the global user list (searchItems) once every query of the current search has replied; its
// entries then belong to the receiver. Results of a cancelled search are released, never emitted.
// Lives on the thread of its directory search and is used only there.
class QueryMixer : public QObject
{
    Q_OBJECT
public:
    explicit QueryMixer(QObject *parent = nullptr);
    ~QueryMixer() override;

    // The query stays its owner's; true.
    bool addQuery(BaseRepoQuery *query, bool replaceDuplicates);
    // Both false when there is no query.
    bool search(const QString &text);
    bool cancel();

    bool isActive() const { return m_active; }
    QList<QueryHandler *> handlers() const { return m_handlers; }

public slots:
    void queryHandlerSearchDone(TovraCore::QueryHandler *handler,
        QList<TovraCore::DirSearchEntry *> results, int requestId);

private:
    void clearResults();

    QList<QueryHandler *> m_handlers; // owned
    TovraSearchResultMap m_results; // by user name; owned until emitted
    bool m_active = false;
    int m_replies = 0; // of the current search, since the last emission
};

} // namespace TovraCore

Q_DECLARE_METATYPE(TovraCore::QueryHandler *)
