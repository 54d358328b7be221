/*
 * Copies the call's audio subscriptions, then asks for the speaker statistics of each and turns
 * the answers into JSON.
 */
#include "app/testcontrol/CallAudioReport.h"

#include "calls/ConnectionManager.h"
#include "calls/KaloLock.h"
#include "calls/KaloProxy.h"

#include <QJsonObject>

#include <map>

QJsonArray callAudioReport()
{
    std::map<QString, ConnectionManager::AudioSubscription> subscriptions;
    {
        // The lock covers only the copy, so the speaker queries below run without it. With no
        // connection manager the map, and so the report, stays empty.
        KaloLockGuard hold;
        if (gConnectionManager)
            subscriptions = gConnectionManager->audioSubscriptions();
    }
    QJsonArray streams;
    for (const auto &entry : subscriptions) {
        // A stream whose statistics cannot be read is left out, not reported as zeros.
        KaloAVSpeakerStatistics played {};
        if (KaloAVSpeakerGetStatistics(entry.second.subscriptionId.toUtf8().constData(), &played)
            != KALO_OK)
            continue;
        streams.append(QJsonObject { { QStringLiteral("user"), entry.second.userId },
            { QStringLiteral("stream"), entry.second.key },
            { QStringLiteral("frames"), double(played.frames) },
            { QStringLiteral("level"), played.level }, { QStringLiteral("tone"), played.tone } });
    }
    return streams;
}
