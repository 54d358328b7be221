#pragma once

#include "core/api/TovraRequestContext.h"

// Loads the signed-in user's store into memory after sign-in and cleans it: users and devices,
// expired messages, undownloaded stubs (unless downloads are legacy), conversations. No network
// request: the task service runs it as a local request. Made by the application controller, which
// deletes it once it heard of its completion.
class TovraDatabaseLoadContext : public TovraRequestContext
{
    Q_OBJECT
public:
    // dump: handed to the user and conversation loaders (the program never sets it).
    explicit TovraDatabaseLoadContext(bool dump = false);

    bool makeRequest() override { return false; }
    bool processResponse() override { return false; }
    bool processLocal() override;
    void emitCompleted() override;

    bool dump;

signals:
    void signalRequestCompleted(TovraDatabaseLoadContext *context);
};
