#pragma once

#include "core/runtime/TovraManager.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace TovraCore {

class TovraApp;
class TovraConvo;
class TovraConvoMember;
class TovraOutbox;
class TovraUser;

// What is posted for one composed message: the packet and the request text that goes with it.
struct TovraSendReceipt
{
    QByteArray blob; // form part "blob"
    QString jsonSecure; // form part "json_secure"
};

// One encoding session of the core library for one outgoing message: body, lifetime, recipients
// with the devices that may decrypt, the local outgoing record, the receipt to post and the
// reading of the server's answer. Every step leaves the library's status in status() (1 = success);
// callers check it after each step. Used on one thread at a time.
class TovraComposeCtx : public TovraManager
{
public:
    // Opens the encoding session for the message type in the conversation (not owned).
    TovraComposeCtx(int messageType, TovraConvo *convo);
    ~TovraComposeCtx() override;

    TovraComposeCtx(const TovraComposeCtx &) = delete;
    TovraComposeCtx &operator=(const TovraComposeCtx &) = delete;

    int setTTL(int ttl);
    int setBOR(int bor);
    int setData(const QByteArray &body);
    // 1 when the library took the user with exactly these devices; -31, -33, -34 and other values
    // are refusals the caller judges. A null user gives -1 without asking the library.
    int addRecipient(TovraUser *user, const QList<TovraApp *> &apps);
    QList<TovraUser *> recipients() const { return m_recipients; }

    // The outgoing record, made once (the body of later calls is ignored); null when the library
    // refuses. Types other than 4006 and 4007 are handed to the conversation. Never deleted here.
    TovraOutbox *getOutbox(const QByteArray &body);
    // The receipt, made once and then returned unchanged; null (and nothing kept) on a refusal, so
    // the next call asks again. The caller owns the receipt.
    TovraSendReceipt *getReceipt(
        qint64 appClockTime, const QList<TovraConvoMember *> &expectedKeys);
    // Reads the server's answer to the post: the server API code, or -2 when no receipt was made.
    // With code 0 the outgoing record takes the server's id, time and order.
    int processPostResult(const QByteArray &reply);

    QString composeHandle() const { return m_composeHandle; }
    TovraConvo *convo() const { return m_convo; }
    TovraOutbox *outbox() const { return m_outbox; }
    // A resend: the existing record stands for the outgoing one; no new record is made.
    void setOutbox(TovraOutbox *outbox)
    {
        m_outbox = outbox;
        m_ownsOutbox = false;
    }
    TovraSendReceipt *receipt() const { return m_receipt; }

private:
    QList<TovraUser *> m_recipients;
    TovraSendReceipt *m_receipt = nullptr; // not owned
    QString m_composeHandle;
    TovraOutbox *m_outbox = nullptr;
    bool m_ownsOutbox = false; // a record no conversation took
    TovraConvo *m_convo = nullptr; // not owned
};

} // namespace TovraCore
