#pragma once

#include "core/api/TovraRequestContext.h"
#include "core/api/TovraServerAPI.h"

#include <QList>
#include <QString>

namespace TovraCore {
class DirSearchEntry;
}

// Builds the directory search request and reads its answer; owns the entries of the last answer.
// Its cryptoStatus tells how the last session-bytes operation went (0 fine, 1 refused, 2 nothing to
// encrypt or an empty reply, 3 no session).
class TovraDirectorySearchApi : public TovraServerAPI
{
public:
    TovraDirectorySearchApi() = default;
    ~TovraDirectorySearchApi();
    TovraDirectorySearchApi(const TovraDirectorySearchApi &) = delete;
    TovraDirectorySearchApi &operator=(const TovraDirectorySearchApi &) = delete;

    // Base64 of the session bytes of the search document {"term": term}; empty on failure.
    QString buildSearchRequest(const QString &term);
    // Replaces the entries with those of the reply (releasing the previous ones first). False when
    // the reply is empty or does not open; a document that is not an array gives no entries.
    bool parseSearchResponse(const QByteArray &reply);
    // New copies of the entries; the caller owns them.
    QList<TovraCore::DirSearchEntry *> copyEntries() const;

    QList<TovraCore::DirSearchEntry *> entries; // owned

private:
    void releaseEntries();
};

// Asks the directory service for the users matching a typed term: a JSON post of the app id and
// the encrypted search document to the directory's search URL. Made by the directory search's
// server query, one per query (request id = the query's number), posted with auto-delete so that a
// reply whose query is gone still frees it; the receiver judges success by succeeded() and takes
// results() before the context goes.
class TovraDirectorySearchContext : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraDirectorySearchContext(const QString &searchTerm, int requestId);

    // False, with nothing to send, when the term cannot be encrypted or no directory address is
    // known.
    bool makeRequest() override;
    // Always true: apiStatus 0 (entries as parsed), 9 (the reply did not open) or -2 (empty reply).
    bool processResponse() override;
    void emitCompleted() override;

    QList<TovraCore::DirSearchEntry *> results() const { return searchApi.copyEntries(); }

    const QString searchTerm;
    TovraDirectorySearchApi searchApi;

signals:
    void signalRequestCompleted(TovraDirectorySearchContext *context);
};
