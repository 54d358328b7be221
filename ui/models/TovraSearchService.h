#pragma once

#include "core/transport/TovraBackgroundService.h"
#include "ui/models/SearchItem.h"

#include <QByteArray>
#include <QHash>
#include <QString>

class TovraSearchThread;

// The GUI-thread face of the local message search: queues requests for its worker and relays what
// it reports. The worker's thread starts with the first search, once; a stop before any search
// starts nothing. Construct and destroy on the GUI thread; the requests may come from any thread.
class TovraSearchService : public TovraBackgroundService
{
    Q_OBJECT
public:
    explicit TovraSearchService(QObject *parent = nullptr);
    // Stops the running search before its next row and waits for the thread.
    ~TovraSearchService() override;

    void searchKeywords(
        const QString &keywords, const QString &source, const QString &field, bool useNew);
    void searchStarAndKeywords(
        const QString &keywords, const QString &source, const QString &field);
    void searchStar();
    void stopSearch();

    // For connections, and for tests that hold its thread at a chosen point; null once shutdown
    // began.
    TovraSearchThread *worker() const;

signals:
    void signalSearchStarting();
    void signalSearchResult(const SearchItem &item);
    void signalSearchComplete();
    void signalSearchInterrupted();
    void signalRoleNames(const QHash<int, QByteArray> &rolenNames, int colCount);

private:
    void queue(bool active, const QString &keywords, const QString &source, const QString &field,
        int searchType, bool useNew);
};
