#pragma once

#include "core/transport/TovraDirSearchMixer.h"

#include <QObject>
#include <QString>

namespace TovraCore {

class DBRepoQuery;
class ServerRepoQuery;

// The directory search: the server's directory and the locally known users, merged by user name
// and handed to the global user list's searchItems. Lives on the thread that made it; search and
// cancel must run there (the directory search service queues them to it).
class TovraDirSearch : public QObject
{
    Q_OBJECT
public:
    enum State { Constructing = 0, Ready = 1, Destroying = 2 };

    // poster: how the server query hands its requests to the task service (default: the
    // runtime's).
    explicit TovraDirSearch(QObject *parent = nullptr, ServerRepoQuery::Poster poster = {});
    ~TovraDirSearch() override;

    // Both do nothing unless the search is ready. A new search cancels the running one first.
    void search(const QString &text);
    void cancel();

    State state() const { return m_state; }
    QueryMixer &mixer() { return m_mixer; }

private:
    QueryMixer m_mixer;
    State m_state = Constructing;
};

} // namespace TovraCore
