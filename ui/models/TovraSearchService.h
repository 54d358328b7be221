#pragma once

#include "ui/models/SearchItem.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QReadWriteLock>
#include <QThread>

class TovraSearchThread;

// The GUI-thread face of the local message search: owns the search thread and its worker, queues
// requests for it and relays what it reports. The thread starts with the first search, once; a
// stop before any search starts nothing. Lives on the GUI thread.
class TovraSearchService : public QObject
{
    Q_OBJECT
public:
    enum ServiceState { UNINITIALIZED = 0, STARTED = 1, SHUTDOWN = 2 };
    Q_ENUM(ServiceState)

    explicit TovraSearchService(QObject *parent = nullptr);
    // Stops the running search before its next row and waits for the thread.
    ~TovraSearchService() override;

    void searchKeywords(
        const QString &keywords, const QString &source, const QString &field, bool useNew);
    void searchStarAndKeywords(
        const QString &keywords, const QString &source, const QString &field);
    void searchStar();
    void stopSearch();

    ServiceState state() const;
    // The first search started the thread (it may have finished since).
    bool threadStarted() const;
    // The worker, for tests that need to hold its thread at a chosen point (null once the
    // service goes).
    TovraSearchThread *worker() const;

signals:
    void signalState(ServiceState state, const QString &text);
    void signalState(ServiceState state);
    void signalSearchStarting();
    void signalSearchResult(const SearchItem &item);
    void signalSearchComplete();
    void signalSearchInterrupted();
    void signalRoleNames(const QHash<int, QByteArray> &rolenNames, int colCount);

private:
    void queue(bool active, const QString &keywords, const QString &source, const QString &field,
        int searchType, bool useNew);

    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive };
    ServiceState m_state = UNINITIALIZED;
    QThread m_thread;
    bool m_threadStarted = false; // set by the first search, never cleared
    TovraSearchThread *m_worker = nullptr; // deleted when the thread finishes; used under m_lock
};
