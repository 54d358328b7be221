/*
 * Implements the win_sparkle C functions on top of UpdateChecker. The setters store values in one
 * process-wide Layer; win_sparkle_init turns them into a Config and Events, creates the checker
 * and starts it. A value set while a checker exists does not reach it, and win_sparkle_cleanup
 * wipes settings and callbacks, so a restart needs cleanup, then the setters, then init. The test
 * environment is kept apart and survives cleanup.
 */
#include "platform/updater/TovraUpdater.h"

#include "platform/updater/MessageBoxUpdatePresenter.h"
#include "platform/updater/UpdateChecker.h"
#include "platform/updater/UpdateFeed.h"
#include "platform/updater/UpdaterBuildOptions.h"
#include "platform/updater/UpdaterLog.h"
#include "platform/updater/UpdaterTestHooks.h"

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <optional>

namespace {

constexpr int kDefaultIntervalSeconds = 3600;

// Every call comes from the one thread the header names, so no lock.
struct Layer
{
    UpdaterSettings settings;
    UpdaterCallbacks callbacks {};
    std::optional<UpdaterTestEnvironment> testEnvironment;
    // Declared before checker so that it is destroyed after it: the checker is given a pointer to
    // this presenter.
    MessageBoxUpdatePresenter messageBoxes;
    std::unique_ptr<UpdateChecker> checker;
    QMetaObject::Connection quitConnection;
};

Layer &layer()
{
    static Layer instance;
    return instance;
}

QString fromWide(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

template <typename Callback> std::function<void()> call(Callback callback)
{
    // An empty function, rather than a lambda around a null pointer, lets the receiver test
    // whether a callback was set.
    if (!callback)
        return {};
    return [callback] { callback(); };
}

} // namespace

void win_sparkle_set_app_build_version(const wchar_t *build)
{
    layer().settings.buildVersion = fromWide(build);
}

void win_sparkle_set_app_details(
    const wchar_t *company_name, const wchar_t *app_name, const wchar_t *app_version)
{
    UpdaterSettings &settings = layer().settings;
    settings.companyName = fromWide(company_name);
    settings.appName = fromWide(app_name);
    settings.appVersion = fromWide(app_version);
}

void win_sparkle_set_appcast_url(const char *url)
{
    layer().settings.feedUrl = QByteArray(url ? url : "");
}

void win_sparkle_set_automatic_check_for_updates(int state)
{
    layer().settings.automatic = state != 0;
}

void win_sparkle_set_update_check_interval(int interval)
{
    // Zero and negative values are ignored, and the interval set before stays.
    if (interval >= 1)
        layer().settings.intervalSeconds = interval;
}

void win_sparkle_set_did_not_find_update_callback(win_sparkle_did_not_find_update_callback_t cb)
{
    layer().callbacks.didNotFindUpdate = cb;
}

void win_sparkle_set_did_find_update_callback(win_sparkle_did_find_update_callback_t cb)
{
    layer().callbacks.didFindUpdate = cb;
}

void win_sparkle_set_update_cancelled_callback(win_sparkle_update_cancelled_callback_t cb)
{
    layer().callbacks.updateCancelled = cb;
}

void win_sparkle_set_can_shutdown_callback(win_sparkle_can_shutdown_callback_t cb)
{
    layer().callbacks.canShutdown = cb;
}

void win_sparkle_set_shutdown_request_callback(win_sparkle_shutdown_request_callback_t cb)
{
    layer().callbacks.shutdownRequest = cb;
}

void win_sparkle_set_error_callback(win_sparkle_error_callback_t cb)
{
    layer().callbacks.error = cb;
}

void win_sparkle_init(void)
{
    Layer &l = layer();
    // A second init changes nothing until cleanup has removed the checker.
    if (l.checker)
        return;
    const UpdaterSettings &settings = l.settings;
    UpdateChecker::Config config;
    config.feedUrl = QUrl(QString::fromUtf8(settings.feedUrl), QUrl::StrictMode);
    config.appName = settings.appName;
    config.appVersion = settings.appVersion;
    config.appBuildVersion = settings.buildVersion;
    config.automatic = settings.automatic;
    // An interval of 0 in the settings becomes 3600 seconds, while 600 stays 600.
    config.interval = std::chrono::seconds(
        settings.intervalSeconds > 0 ? settings.intervalSeconds : kDefaultIntervalSeconds);
    QByteArray keyText(kUpdatePublicKey);
    UpdatePresenter *presenter = &l.messageBoxes;
    // A test environment replaces the certificates and the key even with empty ones, but the
    // presenter only if it names one.
    if (l.testEnvironment) {
        config.caCertificates = l.testEnvironment->caCertificates;
        keyText = l.testEnvironment->publicKeyBase64;
        if (l.testEnvironment->presenter)
            presenter = l.testEnvironment->presenter;
    }
    // A missing or broken key leaves the key empty: every check then ends in an error.
    if (!UpdateFeed::decodePublicKey(keyText, &config.publicKey))
        qCWarning(lcUpdater) << "no valid public key for the update feed";
    const UpdaterCallbacks &callbacks = l.callbacks;
    UpdateChecker::Events events { call(callbacks.didNotFindUpdate), call(callbacks.didFindUpdate),
        call(callbacks.updateCancelled), call(callbacks.error) };
    l.checker = std::make_unique<UpdateChecker>(config, presenter, events);
    l.settings.running = true;
    // The network objects must not outlive the event loop: a program that leaves its updater to a
    // late deleteLater (never run after the loop) would otherwise destroy them at process exit.
    if (QCoreApplication *application = QCoreApplication::instance()) {
        // The connection is kept so that cleanup can remove it; otherwise each init after a
        // cleanup would add one more call at quit.
        l.quitConnection = QObject::connect(application, &QCoreApplication::aboutToQuit,
            application, [] { win_sparkle_cleanup(); });
    }
    l.checker->start();
}

void win_sparkle_check_update_with_ui(void)
{
    if (layer().checker)
        layer().checker->check(true);
}

void win_sparkle_cleanup(void)
{
    Layer &l = layer();
    QObject::disconnect(l.quitConnection);
    // The checker goes first because it holds the presenter. The message boxes are then closed
    // with their connections cut, so their done functions do not run after the checker is gone.
    l.checker.reset();
    l.messageBoxes.closeAll();
    if (l.testEnvironment && l.testEnvironment->presenter)
        l.testEnvironment->presenter->closeAll();
    l.settings = UpdaterSettings();
    l.callbacks = UpdaterCallbacks {};
}

// Init reads the environment, so it must be set before that. Cleanup reads it again to close its
// presenter's boxes, so the presenter has to live, and the environment stay set, until then.
void updaterSetTestEnvironment(const UpdaterTestEnvironment *environment)
{
    if (environment)
        layer().testEnvironment = *environment;
    else
        layer().testEnvironment.reset();
}

UpdaterCallbacks updaterRegisteredCallbacks()
{
    return layer().callbacks;
}

// Returns a snapshot, which later setters or a cleanup do not change.
UpdaterSettings updaterSettings()
{
    return layer().settings;
}
