#pragma once

#include <QObject>
#include <QString>

namespace TovraCore {

// Announces process-wide news about messages. One object, belonging to the GUI thread; receivers
// on the GUI thread get signals emitted elsewhere through queued connections.
class TovraDispatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void signalMessageExpired(const QString &msgid);
};

} // namespace TovraCore

// The dispatch object (created on first use; the runtime touches it on the GUI thread at start).
TovraCore::TovraDispatch *tovraDispatch();

// Announces that the conversation expiry removed a message. Callable from any thread.
void dispatchMessageExpired(const QString &msgid);
