#pragma once

#include "core/api/TovraRequestContext.h"

#include <QByteArray>
#include <QString>

namespace TovraCore {
class TovraSession;
}

// Moves an account of the older server API to the newer one ("/migrate_117.php"): a new refresh
// key, told to the server under the account's seed; once the server accepted it the account keeps
// the new key and drops the seed. Posted by the sign-in request, which handles its completion.
class TovraMigrate117Context : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraMigrate117Context(const QString &password, int clientVersion);
    ~TovraMigrate117Context() override;

    bool checkPreconditions() override;
    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    QString password;
    int clientVersion = 0;
    TovraCore::TovraSession *session = nullptr; // the active session once opened; not owned
    QByteArray seed;
    QByteArray newRefreshKey;

signals:
    void signalRequestCompleted(TovraMigrate117Context *context);

private:
    bool fail(const QString &text);
};
