#pragma once

#include "platform/updater/TovraUpdater.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

class UpdatePresenter;

// For tests only; the program never calls these. They let a test run the process-wide checker
// against a loopback feed: trust its certificate, check with a key made in the test, record the
// dialogs instead of showing them.
struct UpdaterTestEnvironment
{
    QList<QSslCertificate> caCertificates; // replaces the system's trust anchors
    QByteArray publicKeyBase64; // replaces the built-in key
    UpdatePresenter *presenter = nullptr; // not owned; replaces the message boxes
};

// Takes effect at the next win_sparkle_init; null goes back to the built-in settings.
void updaterSetTestEnvironment(const UpdaterTestEnvironment *environment);

struct UpdaterCallbacks
{
    win_sparkle_did_not_find_update_callback_t didNotFindUpdate;
    win_sparkle_did_find_update_callback_t didFindUpdate;
    win_sparkle_update_cancelled_callback_t updateCancelled;
    win_sparkle_can_shutdown_callback_t canShutdown;
    win_sparkle_shutdown_request_callback_t shutdownRequest;
    win_sparkle_error_callback_t error;
};
// The callbacks registered so far, so that a test can reach the ones this checker never calls.
UpdaterCallbacks updaterRegisteredCallbacks();

// The configuration handed over so far, as the checker will use it.
struct UpdaterSettings
{
    QString buildVersion;
    QString companyName;
    QString appName;
    QString appVersion;
    QByteArray feedUrl;
    bool automatic = false;
    int intervalSeconds = 0;
    bool running = false;
};
UpdaterSettings updaterSettings();
