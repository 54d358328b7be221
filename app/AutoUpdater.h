#pragma once

// What the application controller needs of an updater.
class AutoUpdater
{
public:
    virtual ~AutoUpdater() = default;
    virtual void checkForUpdates(bool requestResponse) = 0;
    virtual bool isUpdaterAvailable() = 0;
};
