/*
 * Creates the program's four hosts, installs them in the lower libraries and checks that none is
 * absent. Call installHosts first and verifyHosts after it, since the check reads what each
 * library currently holds, not the set that was passed in.
 */
#include "app/wiring/TovraWiring.h"

#include "app/wiring/TovraHosts.h"

TovraHostSet programHosts()
{
    // The program's services start their threads at sign-in, or at their first use before it.
    static TovraProgramRuntimeHost runtime(TovraWorkerBase::StartOnDemand);
    static TovraProgramStoreHost store;
    static TovraProgramModelHost model;
    static TovraProgramApiHost api;
    // Filled by position, so the order must match the fields of TovraHostSet. Every call returns
    // the same four objects.
    return { &runtime, &store, &model, &api };
}

void installHosts(const TovraHostSet &hosts)
{
    TovraRuntimeHost::install(hosts.runtime);
    TovraStoreHost::install(hosts.store);
    TovraModelHost::install(hosts.model);
    TovraApiHost::install(hosts.api);
}

QStringList missingHosts()
{
    QStringList missing;
    if (!TovraRuntimeHost::current())
        missing << QStringLiteral("TovraRuntimeHost");
    if (!TovraStoreHost::current())
        missing << QStringLiteral("TovraStoreHost");
    if (!TovraModelHost::current())
        missing << QStringLiteral("TovraModelHost");
    if (!TovraApiHost::current())
        missing << QStringLiteral("TovraApiHost");
    return missing;
}

bool verifyHosts(QString *error)
{
    const QStringList missing = missingHosts();
    if (missing.isEmpty())
        return true;
    // With the store and API hosts absent the text is "Host not installed: TovraStoreHost,
    // TovraApiHost". On success *error is left untouched.
    if (error)
        *error = QStringLiteral("Host not installed: %1").arg(missing.join(QStringLiteral(", ")));
    return false;
}
