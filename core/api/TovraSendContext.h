#pragma once

#include "core/api/TovraUserValidation.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace TovraCore {
class TovraApp;
class TovraComposeCtx;
class TovraConvo;
class TovraMessage;
class TovraUser;
struct TovraSendReceipt;
} // namespace TovraCore

// One user of a send restricted to some of its devices (application ids, in the caller's order).
struct TovraSendTarget
{
    TovraCore::TovraUser *user = nullptr;
    QStringList appIds;
};

// Every message that leaves the client: first the validation of its recipients (request type 6),
// then, on the same object, the post of the composed message (request type 1). The send worker
// drives it between the two; the creator hears signalRequestCompleted exactly once per send and
// then owns (and deletes) the context.
class TovraSendContext : public TovraUserValidateUpdate
{
    Q_OBJECT
public:
    enum SendState {
        SendConstructed = 0,
        SendValidating = 1,
        SendValidated = 2,
        SendPosted = 3,
        SendDone = 4,
        SendFailed = 5
    };

    // A new message to the given users; an empty list sends to the whole conversation.
    TovraSendContext(int messageType, TovraCore::TovraConvo *convo, const QByteArray &body,
        const QList<TovraCore::TovraUser *> &recipients);
    // A new message to the listed devices of the targets' users only.
    TovraSendContext(int messageType, TovraCore::TovraConvo *convo, const QByteArray &body,
        const QList<TovraSendTarget> &targets);
    // An existing message sent again to the given users. A message still unsent (state 2) is
    // refused: its first send may still be under way.
    TovraSendContext(
        TovraCore::TovraMessage *message, const QList<TovraCore::TovraUser *> &recipients);
    ~TovraSendContext() override;

    // A refused resend keeps its own reason.
    bool checkPreconditions() override;
    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    // Records the progress; 1 starts the validation run; 4 and 5 also mark the outgoing
    // record sent or failed (with its error rows reloaded) and, with notify, take the context off
    // the pending list.
    void setSendState(int state, bool notify);
    // Stores one error row for the outgoing message; the send has failed (state 5).
    void addError(int apiCode, const QString &text, TovraCore::TovraUser *user);
    // The devices the message may be encrypted for, after the send-to-devices restriction.
    QList<TovraCore::TovraApp *> appsForUser(TovraCore::TovraUser *user) const;
    bool hasOutbox() const;
    // The one completion notice of the send; later calls, from whatever road, do nothing.
    void completeSend();
    bool isSendCompleted() const { return m_sendCompleted.load(); }
    // Any thread: the recipient validation run has started and not ended yet.
    bool isValidating() const { return m_validationRunning.load(); }
    // The send worker goes while a send handed over to it for deletion may still be in its
    // validation run, whose end would have told the worker: whichever of the two comes last
    // deletes the send. True when the run had ended already (the caller deletes it); otherwise
    // the run's end will.
    bool letGoDuringValidation();

    // The process-wide list of accepted sends, in the order they were accepted (not owned).
    static void addPendingSendRequest(TovraSendContext *context);
    static void removePendingSendRequest(TovraSendContext *context);
    // Network reset: every pending send fails (without leaving the list one by one) and is
    // completed, then the list is emptied.
    static void clearPendingSendRequests();
    static QList<TovraSendContext *> pendingSendRequests();

    int messageType = 0;
    TovraCore::TovraConvo *convo = nullptr; // not owned
    std::unique_ptr<TovraCore::TovraComposeCtx> compose;
    std::unique_ptr<TovraCore::TovraSendReceipt> receipt;
    QList<TovraCore::TovraUser *> recipients;
    QList<TovraSendTarget> sendTargets;
    bool ownsExpectedKeys = false;
    // Set by the send worker when it accepts a send handed over for deletion (autoDelete): from
    // then on only the worker deletes it.
    std::atomic<bool> handedOver { false };
    int sendState = SendConstructed;
    int failureCount = 0;

signals:
    void signalRequestCompleted(TovraSendContext *context);

private:
    void openComposition(const QByteArray &body);
    void prepareRecipients();
    void dropExpectedKeys();

    QString m_refusal; // why a resend was refused
    bool m_validationProcessed = false; // the next completion is the validation's, for the worker
    // From send state 1 until the validation run ends, answered or not.
    std::atomic<bool> m_validationRunning { false };
    std::atomic<bool> m_sendCompleted { false };
    // The deletion handshake of a send handed over for deletion (letGoDuringValidation).
    enum ReleaseMark { WorkerLetGo = 1, ValidationEnded = 2 };
    std::atomic<int> m_releaseMarks { 0 };
};
