// Core-library adapter of the call set-up ("/initCall.php").

#include "core/api/TovraApiLog.h"
#include "core/api/TovraSession.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraCFRef.h"
#include "platform/tovracore/TovraCore.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

QString tovraInitCallRequestString(const QStringList &participants, int *status)
{
    int st = 0;
    CFStringRef text = activeSessionGetInitCallString(
        activeSessionContext(), cfOwn(qStringListToCFArray(participants)).get(), &st);
    if (status)
        *status = st;
    const QString result = cfStringToQString(text, true);
    return tovraIsError(st) ? QString() : result;
}

QMap<QString, QString> tovraInitCallResult(const QByteArray &reply, int *status)
{
    int st = 0;
    int flag = 0;
    const QString json
        = cfStringToQString(activeSessionGetInitCallResultJSON(activeSessionContext(),
                                cfOwn(qByteArrayToCFData(reply)).get(), &flag, &st),
            true);
    if (status)
        *status = st;
    const QJsonDocument document = !json.isEmpty() && !tovraIsError(st)
        ? QJsonDocument::fromJson(json.toUtf8())
        : QJsonDocument();
    if (document.isEmpty() || !document.isObject()) {
        if (status && *status == TOVRA_STATUS_OK && flag)
            *status = TOVRA_STATUS_UNKNOWN;
        return {};
    }
    // The room address is not logged: it admits anyone who has it to the meeting.
    const QJsonObject state = document.object().value(QStringLiteral("state")).toObject();
    QMap<QString, QString> result;
    result.insert(QStringLiteral("roomURI"), state.value(QStringLiteral("roomURI")).toString());
    result.insert(QStringLiteral("eventID"), state.value(QStringLiteral("eventId")).toString());
    return result;
}
