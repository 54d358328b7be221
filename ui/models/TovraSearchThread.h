#pragma once

#include "core/api/TovraWorkerBase.h"
#include "ui/models/SearchItem.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QReadWriteLock>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>

class QSqlQuery;
class QSqlRecord;
class QThread;

// One request for the search thread: a search, or a stop (active false).
struct SearchAction
{
    static constexpr int kKeywords = 1;
    static constexpr int kStarred = 2;
    static constexpr int kStarredAndKeywords = 3;

    bool active = false;
    QString keywords; // as typed, not trimmed
    QString source;
    QString field; // a result column the keywords are meant for; never part of the SQL
    int searchType = 0;
    bool useNewQuery = false; // false: the older body-text-only query
};

// The search worker: lives on the thread "TovraSearchThread" and runs the queries on the shared
// database connection, holding its lock while it prepares, executes and fetches each row. Only the
// newest queued request runs; a running search stops before its next row as soon as another
// request is queued (or the service shuts down). Made parentless by its service, which puts it on
// its thread (TovraWorkerBase::startOn); deleted when that thread finishes.
class TovraSearchThread : public TovraWorkerBase
{
    Q_OBJECT
public:
    enum ThreadState { UNINITIALIZED = 0, STARTED = 1, STOPPED = 2 };
    Q_ENUM(ThreadState)

    TovraSearchThread();
    ~TovraSearchThread() override;

    // Any thread: queues the action and wakes the worker; a running search gives way.
    void enqueue(std::unique_ptr<SearchAction> action);
    // Any thread: at shutdown; the running search stops before its next row, queued ones never run.
    void requestStop();

    ThreadState state() const;

    // "Voice Memo" duration text: whole minutes, then seconds as two digits ("1:05").
    static QString durationText(qint64 milliseconds);
    // The HTML-escaped text with every occurrence of the keywords (any case; "%" and "_" as in the
    // query) wrapped in the highlight colour, written as typed (with a wildcard: the text it
    // matched); what the user typed never becomes markup.
    static QString highlighted(const QString &text, const QString &keywords);

signals:
    void signalStartSearchAction();
    void signalSearchStarting();
    void signalSearchResult(const SearchItem &item);
    void signalSearchComplete();
    void signalSearchInterrupted();
    void signalRoleNames(const QHash<int, QByteArray> &rolenNames, int colCount);

private slots:
    void slotRunSearchAction();

private:
    // Returns when out of rows or interrupted.
    void runSearchAction(const SearchAction &action);
    void runBodyTextSearch(const SearchAction &action);
    // Reports the rows one by one; false when interrupted (already reported).
    bool stepRows(const SearchAction &action, bool checkField, bool withFiles);
    bool prepQuery(const SearchAction &action);
    void emitRoleNames(const QSqlRecord &record);
    bool interruptRequested() const { return m_interrupt.load(); }
    // Ends the current query and reports the interruption.
    void stopInterrupted();
    void endQuery();
    SearchItem itemForRow(const SearchAction &action, const QSqlRecord &row, bool withFiles) const;

    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive }; // guards the queue and the state
    ThreadState m_state = UNINITIALIZED;
    std::deque<std::unique_ptr<SearchAction>> m_queue;
    // Raised while the queue holds an action or the service stops; read before every row.
    std::atomic<bool> m_interrupt { false };
    bool m_stopping = false;
    std::unique_ptr<QSqlQuery> m_query; // the current search's; used only under the database lock
};
