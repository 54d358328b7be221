#pragma once

#include "core/api/TovraServerAPI.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

class QNetworkReply;
class TovraHttpRequest;
class TovraJobContext;
class TovraTaskService;

// Base of every server request. Created on its creator's thread (no parent) and kept there; the
// task worker calls the virtual operations on its own thread, so the creator must not touch the
// context between posting and completion. Each concrete class declares
// signalRequestCompleted(<its class> *) and emits it exactly once per run, from processResponse,
// processLocal or emitCompleted.
class TovraRequestContext : public QObject, public TovraServerAPI
{
    Q_OBJECT
public:
    TovraRequestContext(int requestType, int requestId, int firstFollowUpType);
    ~TovraRequestContext() override;

    // True when the request may be sent; otherwise the reason is left in errorText.
    virtual bool checkPreconditions();
    // Builds the body into httpRequest (or fills jsonUrl/jsonBody and returns non-null); null when
    // it cannot, after deleting any half-built body.
    virtual TovraHttpRequest *makeRequest() = 0;
    // Digests replyBody, sets apiStatus/status/errorText and emits the completion.
    virtual bool processResponse() = 0;
    // Emits the completion for a run that ended without processResponse (abort, pre-emption).
    virtual void emitCompleted();
    // Work done without a network request (request types 40 to 43); emits the completion.
    virtual bool processLocal();
    // Adds the request fields to the secure envelope's JSON object.
    virtual bool buildRequestJson(QJsonObject &json);
    // Reads the decrypted reply object; false when it is not acceptable.
    virtual bool parseReplyJson(const QJsonObject &json);

    // What makeRequest returns for a JSON-body request (jsonUrl and jsonBody filled, no
    // httpRequest): a non-null marker that is never dereferenced.
    static TovraHttpRequest *jsonBodyMarker();

    QString typeName() const;
    QString errorString() const { return errorText; }
    void setReply(QNetworkReply *reply) { pendingReply = reply; }
    // Makes the pending reply the parent of the body, so the body is freed with the reply.
    void adoptHttpRequest();
    // Replaces replyBody with the reply's readable bytes; clears pendingReply in every case.
    void readReply();
    // The value stored under the id; an invalid variant (logged) when there is none.
    QVariant getArgument(int id) const;
    void setArgument(int id, const QVariant &value) { argumentMap.insert(id, value); }

    // Abort bookkeeping shared by every abort: the next follow-up type becomes requestType,
    // apiStatus 0 becomes -100, a null errorText becomes the reason. Does not emit.
    void markAborted(const QString &reason);
    // The task service this context was last posted to (re-posted there after its delay).
    void setPostedTo(TovraTaskService *service);

    // Core-library conventions shared by every request.
    // Success: the core status is 1 and the server API code 0.
    bool succeeded() const { return status == 1 && apiStatus == 0; }
    // The multipart body of a session request to url: "json_secure" = the request text the core
    // library built, "json_id" = the session's app id, then "blob" when given. Stored in
    // httpRequest. Null, with status set to the core status (-1 for an empty text) and nothing
    // built, when the text is empty or the core status is not 1.
    TovraHttpRequest *makeSessionBody(const QString &url, const QString &secureText, int coreStatus,
                                      const QByteArray *blob = nullptr);
    // Records a reply reader's outcome in status and apiStatus. On failure errorText gets the text
    // of the API code (of the core status when the API code is 0) and the failure is logged.
    bool digestReply(int coreStatus, int apiCode);
    // The secure envelope: the identity fields (session mode) and buildRequestJson, encrypted into
    // secureJson / secureJsonId. False when nothing may be sent.
    bool buildSecureJson(bool sessionMode);
    // Opens a registration-envelope reply with registrationReplyKey and hands the object to
    // parseReplyJson; a reply that does not open or is refused gives apiStatus 9 and its text.
    bool processServerRegistrationResult();

    int syncReason = 0;
    int requestType;
    quint32 responseReceived = 0;
    int requestId;
    QNetworkReply *pendingReply = nullptr; // not owned
    bool preconnect = false;
    TovraHttpRequest *httpRequest = nullptr;
    QByteArray replyBody;
    QUrl jsonUrl;
    QByteArray jsonBody;
    TovraJobContext *parentJob = nullptr; // not owned
    int status = 1;
    int apiStatus = 0;
    QString errorText;
    int httpStatus = 0;
    QList<int> followUpTypes;
    QMap<int, QVariant> argumentMap;
    bool autoDelete = false;
    int delayMs = 0;
    QString registrationReplyKey;
    QString secureJson;
    QString secureJsonId;
    QString requestJsonText; // plain request JSON: never logged
    QString auxText1;
    QString auxText2;
    QString auxText3;
    bool skipPinning = false;
    bool isSocketRequest = false;

public slots:
    // Runs when the posting delay has passed: posts the context again with delay 0.
    void slotProcessDeferredTask();

private:
    bool sealRegistrationEnvelope(const QString &json);

    QPointer<TovraTaskService> m_postedTo;
};
