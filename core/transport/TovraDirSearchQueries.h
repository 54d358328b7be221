#pragma once

#include "core/api/DirSearchEntry.h"
#include "core/api/TovraDirectorySearchContext.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>

namespace TovraCore {

// The state of one directory query, as its last reply left it. 1 is not used.
enum TovraDirSearchQueryState : int {
    QueryNotRun = 0,
    QueryRunning = 2,
    QueryDone = 3,
    QueryCancelled = 4, // a superseded reply, or a handler marked by a cancel
    QueryFailed = 5,
};

// One source of directory results. Each search takes a new request number from a process-wide
// counter; the reply carries it, so that a reply to a superseded search can be told apart. A query
// lives on the thread of its directory search and is used only there.
class BaseRepoQuery : public QObject
{
    Q_OBJECT
public:
    enum Kind { LocalDatabase = 0, Server = 1 };

    explicit BaseRepoQuery(Kind kind, QObject *parent = nullptr);
    ~BaseRepoQuery() override;

    // Starts a search; the results come later through searchDone. The base finds nothing.
    virtual TovraDirSearchQueryState search(const QString &text);
    // Whether the query stops a running search; none of them can.
    virtual bool cancel();

    int queryId() const { return m_queryId; }
    Kind kind() const { return m_kind; }
    TovraDirSearchQueryState state() const { return m_state; }
    // The number of the search whose reply is awaited (0 before the first search).
    int currentRequestId() const { return m_requestId; }

signals:
    // results belong to the receiver.
    void searchDone(TovraCore::TovraDirSearchQueryState state,
        QList<TovraCore::DirSearchEntry *> results, int requestId);

protected:
    int beginRequest(); // a new request number, the current one from now on
    void finishSearch(TovraDirSearchQueryState state, const char *banner);

    QList<DirSearchEntry *> m_results; // until handed on by finishSearch
    TovraDirSearchQueryState m_state = QueryNotRun;

private:
    const int m_queryId;
    const Kind m_kind;
    int m_requestId = 0;
};

// Asks the server's directory: one request context per search, completed on the query's thread.
class ServerRepoQuery : public BaseRepoQuery
{
    Q_OBJECT
public:
    // Hands a context to the task service (false: not posted). The default posts through the
    // runtime.
    using Poster = std::function<bool(TovraRequestContext *context)>;

    explicit ServerRepoQuery(QObject *parent = nullptr, Poster poster = {});

    TovraDirSearchQueryState search(const QString &text) override;

public slots:
    // The completed request of one of this query's searches.
    void onResponse(TovraDirectorySearchContext *context);

private:
    Poster m_poster;
};

// Looks through the users known locally: a user matches when the text occurs in the display name
// or the user name, ignoring case.
class DBRepoQuery : public BaseRepoQuery
{
    Q_OBJECT
public:
    static constexpr int kLocalResult = 0; // DirSearchEntry kind of a local match

    explicit DBRepoQuery(QObject *parent = nullptr);

    TovraDirSearchQueryState search(const QString &text) override;
};

} // namespace TovraCore

Q_DECLARE_METATYPE(TovraCore::TovraDirSearchQueryState)
