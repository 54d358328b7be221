// Wrappers of the core library's call-initiation text and reply ("/initCall.php"; call convention
// of core/runtime/CFBridge.h).

#include "core/api/TovraSessionInitCall.h"

#include "core/api/TovraApiLog.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraCFRef.h"
#include "platform/tovracore/TovraCore.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

// Turns the two halves of starting a call into Qt types: one function has the core library build
// the request text for the participants, the other opens the server's reply and picks two values
// out of its "state" object. Both work on the active session's context and keep the core status in
// a local, so the caller's status pointer may be null. The request text is converted before the
// status is judged, so that it is released even when an error makes the result empty.
QString tovraInitCallRequestString(const QStringList &participants, int *status)
{
    int st = 0;
    CFStringRef text = activeSessionGetInitCallString(
        activeSessionContext(), CFStringArray(qStringListToCFArray(participants)).get(), &st);
    if (status)
        *status = st;
    const QString result = cfStringToQString(text, true);
    return tovraIsError(st) ? QString() : result;
}

QMap<QString, QString> tovraInitCallResult(const QByteArray &reply, int *status)
{
    int st = 0;
    int refused = 0;
    const QString text
        = cfStringToQString(activeSessionGetInitCallResultJSON(activeSessionContext(),
                                cfOwn(qByteArrayToCFData(reply)).get(), &refused, &st),
            true);
    QJsonDocument doc;
    if (!text.isEmpty() && !tovraIsError(st)) {
        // The reply names the call's room: only its size is logged.
        qCDebug(lcApi).noquote() << QStringLiteral("VV_REST_INIT_CALL_RESPONSE: json: ")
                + QString::number(text.size()) + QStringLiteral(" characters");
        doc = QJsonDocument::fromJson(text.toUtf8());
    }
    if (status)
        *status = st;
    QMap<QString, QString> out;
    // Covers an error status, an empty text and a text that is not JSON. A refusal can come with a
    // good status, so it is turned into -1 here; an error status already set is kept.
    if (doc.isNull() || doc.isEmpty()) {
        if (st == TOVRA_STATUS_OK && refused && status)
            *status = -1;
        return out;
    }
    // Without a "state" object both keys are still inserted, with empty values, so callers must
    // look at the values and not at the size of the map.
    const QVariantMap state = doc.object().value(QStringLiteral("state")).toObject().toVariantMap();
    qCDebug(lcApi).noquote() << QStringLiteral("MAP STATE ") + QStringList(state.keys()).join(',');
    out.insert(QStringLiteral("roomURI"), state.value(QStringLiteral("roomURI")).toString());
    // The server names it "eventId"; the program reads "eventID".
    out.insert(QStringLiteral("eventID"), state.value(QStringLiteral("eventId")).toString());
    qCDebug(lcApi).noquote() << QStringLiteral("MAP OUT ") + QStringList(out.keys()).join(',');
    return out;
}
