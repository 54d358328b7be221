/*
 * Reports the hub's counters for the call's video and audio subscriptions as JSON.
 * subscriptionStatistics copies the connection manager's subscriptions, and entry asks the hub
 * about each by its subscription id and looks up the user by the stream key. A subscription whose
 * query fails is left out.
 */
#include "support/callpeer/StreamStatistics.h"

#include "calls/CallbackManager.h"
#include "calls/ConnectionManager.h"
#include "calls/KaloLock.h"
#include "calls/KaloProxy.h"
#include "support/callpeer/CallPeerProtocol.h"

#include <QJsonObject>

namespace callpeer {

namespace {

QJsonObject entry(const char *kind, const QString &key, const QString &subscriptionId)
{
    // Starts zeroed. An empty object stands for a failed query, which the callers test with
    // isEmpty().
    KaloHubStreamStatistics s {};
    if (KaloHubGetStatistics(subscriptionId.toUtf8().constData(), &s) != KALO_OK)
        return {};
    return { { stream::kKind, QLatin1String(kind) }, { stream::kStream, key },
        { stream::kUser, CallbackManager::userIdForStream(key) },
        { stream::kReceived, double(s.received) }, { stream::kDecoded, double(s.decoded) },
        { stream::kReplayed, double(s.replayed) }, { stream::kRejected, double(s.rejected) },
        { stream::kLost, double(s.lost) } };
}

} // namespace

QJsonArray subscriptionStatistics()
{
    std::map<QString, ConnectionManager::VideoSubscription> video;
    std::map<QString, ConnectionManager::AudioSubscription> audio;
    {
        // Only the copying happens under the lock; the hub is asked after its release. A
        // subscription may therefore end in between, and if the hub then returns an error it is
        // skipped.
        KaloLockGuard hold;
        if (gConnectionManager) {
            video = gConnectionManager->videoSubscriptions();
            audio = gConnectionManager->audioSubscriptions();
        }
    }
    QJsonArray out;
    for (const auto &v : video) {
        const QJsonObject o = entry("video", v.second.key, v.second.subscriptionId);
        if (!o.isEmpty())
            out.append(o);
    }
    for (const auto &a : audio) {
        const QJsonObject o = entry("audio", a.second.key, a.second.subscriptionId);
        if (!o.isEmpty())
            out.append(o);
    }
    return out;
}

} // namespace callpeer
