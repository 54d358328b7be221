#pragma once

#include <QStringList>

class TovraApiHost;
class TovraModelHost;
class TovraRuntimeHost;
class TovraStoreHost;

// One host per lower library. The program's set lives as long as the process.
struct TovraHostSet
{
    TovraRuntimeHost *runtime = nullptr;
    TovraStoreHost *store = nullptr;
    TovraModelHost *model = nullptr;
    TovraApiHost *api = nullptr;
};

TovraHostSet programHosts();

// The one place that wires the lower libraries to the layers above: installs every host of the
// set. GUI thread, before anything opens the database or starts the runtime.
void installHosts(const TovraHostSet &hosts);
inline void installHosts()
{
    installHosts(programHosts());
}

// The class names of the hosts not installed, in the order of TovraHostSet.
QStringList missingHosts();
// The start-up check: true when every host is installed; otherwise false and *error names the
// missing ones.
bool verifyHosts(QString *error);
