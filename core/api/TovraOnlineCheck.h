#pragma once

#include <functional>

class QNetworkConfigurationManager;
class QObject;

// Whether the machine counts as online. A machine without bearer information counts as online:
// the bearer layer would otherwise report "offline" on systems it knows nothing about, and every
// request would fail without being tried. Call on the thread of *manager, which is made on first
// use with the given parent.
bool tovraNetworkIsOnline(QNetworkConfigurationManager *&manager, QObject *parent);

// Replaces the check for tests; an empty function restores the real one. Any thread.
void setTovraNetworkOnlineCheck(std::function<bool()> check);
