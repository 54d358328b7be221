/*
 * Connects the Qt application to the WinSparkle C interface. The constructor publishes the
 * instance, hands over identity, callbacks, feed and schedule, and only then starts the checker.
 * From there the checker's events arrive in plain functions, which find the instance through an
 * atomic pointer and emit the matching signal; the can-shutdown question is the exception and is
 * answered on the spot. The destructor runs the checker's cleanup before it clears that pointer.
 */
#include "app/TovraWinSparkle.h"

#include "app/ProductIdentity.h"
#include "app/TovraAppLog.h"
#include "platform/updater/TovraUpdater.h"

#include <atomic>
#include <string>

namespace {

// The checker's callbacks are plain functions: they reach the one instance through this.
std::atomic<TovraWinSparkle *> s_instance { nullptr };

// The identity setters take wide strings, unlike the feed address, which is passed as UTF-8 bytes.
std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

void didNotFindUpdateCallback()
{
    qCInfo(lcApp) << "TovraWinSparkle::DidNotFindUpdateCB(), update not found.";
    // One load into a local, so that the null test and the emit use the same pointer. With no
    // instance the event is only logged.
    if (TovraWinSparkle *updater = s_instance.load())
        emit updater->signalUpdateNotFound();
}

void didFindUpdateCallback()
{
    qCInfo(lcApp) << "TovraWinSparkle::DidFindUpdateCB(), update found.";
    if (TovraWinSparkle *updater = s_instance.load())
        emit updater->signalUpdateFound();
}

void updateCancelledCallback()
{
    qCInfo(lcApp) << "TovraWinSparkle::UpdateCancelledCB(), update cancelled.";
    if (TovraWinSparkle *updater = s_instance.load())
        emit updater->signalUpdateCancelled();
}

int canShutdownCallback()
{
    qCInfo(lcApp) << "TovraWinSparkle::CanShutdownCB(), can shutdown.";
    // Always agrees; the quit itself is left to whoever is connected to signalShutdownRequest.
    return 1;
}

void shutdownRequestCallback()
{
    qCInfo(lcApp) << "TovraWinSparkle::ShutdownRequestCB(), shutdown request.";
    if (TovraWinSparkle *updater = s_instance.load())
        emit updater->signalShutdownRequest();
}

void errorCallback()
{
    qCInfo(lcApp) << "TovraWinSparkle::ErrorCB(), some error occurred.";
    if (TovraWinSparkle *updater = s_instance.load())
        emit updater->signalError();
}

} // namespace

QString TovraWinSparkle::humanVersion()
{
    return QStringLiteral("%1 %2").arg(
        ProductIdentity::applicationVersion(true), ProductIdentity::buildText(true));
}

QString TovraWinSparkle::machineVersion()
{
    // This bare form goes to the checker as the build version, the human form only as the version
    // in the application details.
    return QStringLiteral("%1 %2").arg(
        ProductIdentity::applicationVersion(false), ProductIdentity::buildText(false));
}

TovraWinSparkle::TovraWinSparkle(const QString &feedAddress)
    : m_feedAddress(feedAddress)
{
    // Published before the callbacks are registered, so that an event arriving as soon as the
    // checker starts already finds its target.
    s_instance.store(this);
    const QString verHuman = humanVersion();
    const QString verMachine = machineVersion();
    qCInfo(lcApp).noquote() << "TovraWinSparkleWorker::onProcess(), verHuman  =" << verHuman;
    qCInfo(lcApp).noquote() << "TovraWinSparkleWorker::onProcess(), verMachine=" << verMachine;
    win_sparkle_set_app_build_version(wide(verMachine).c_str());
    win_sparkle_set_app_details(wide(ProductIdentity::organisationName()).c_str(),
        wide(ProductIdentity::applicationName()).c_str(), wide(verHuman).c_str());
    win_sparkle_set_did_not_find_update_callback(&didNotFindUpdateCallback);
    win_sparkle_set_did_find_update_callback(&didFindUpdateCallback);
    win_sparkle_set_update_cancelled_callback(&updateCancelledCallback);
    win_sparkle_set_can_shutdown_callback(&canShutdownCallback);
    win_sparkle_set_shutdown_request_callback(&shutdownRequestCallback);
    win_sparkle_set_error_callback(&errorCallback);
    win_sparkle_set_appcast_url(feedAddress.toUtf8().constData());
    win_sparkle_set_automatic_check_for_updates(1);
    // In seconds: 7200 / 3600 is two hours.
    win_sparkle_set_update_check_interval(7200);
    // Comes last, because WinSparkle wants its configuration in place before it is initialised.
    win_sparkle_init();
}

TovraWinSparkle::~TovraWinSparkle()
{
    win_sparkle_cleanup();
    // compare_exchange_strong needs a variable it can overwrite on failure, hence the copy of
    // this. The pointer is cleared only while it still names this object, so another instance's
    // entry would be left alone.
    TovraWinSparkle *self = this;
    s_instance.compare_exchange_strong(self, nullptr);
}

void TovraWinSparkle::checkForUpdates(bool requestResponse)
{
    Q_UNUSED(requestResponse)
    qCInfo(lcApp) << "TovraWinSparkle::checkForUpdates(), enter";
    win_sparkle_check_update_with_ui();
}

TovraWinSparkle *createUpdater(const QString &feedAddress)
{
    if (feedAddress.isEmpty())
        return nullptr;
    return new TovraWinSparkle(feedAddress);
}
