#pragma once

class QNetworkConfigurationManager;
class QObject;

// Whether the machine counts as online: the api host's answer, or the bearer check without a host.
// Call on the thread of *manager, which is made on first use with the given parent.
bool tovraNetworkIsOnline(QNetworkConfigurationManager *&manager, QObject *parent);

// The bearer check. A machine without bearer information counts as online: the bearer layer would
// otherwise report "offline" on systems it knows nothing about, and every request would fail
// without being tried.
bool tovraBearerIsOnline(QNetworkConfigurationManager *&manager, QObject *parent);
