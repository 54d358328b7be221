#pragma once

#include <QObject>
#include <QString>

namespace TovraCore {
class TovraConvo;
class TovraUser;
}

// The ringing of an incoming call as the screens see it: the pop-down binds to the properties,
// plays the ring tone while callRinging is set and answers through callAccepted or callDeclined,
// which reach the front end through the call host. Lives on the GUI thread.
class IncomingCallHelper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        QString callStatusMsg READ callStatusMsg WRITE setCallStatusMsg NOTIFY callStatusMsgChanged)
    Q_PROPERTY(QString callSubStatusMsg READ callSubStatusMsg WRITE setCallSubStatusMsg NOTIFY
            callSubStatusMsgChanged)
    Q_PROPERTY(bool callRinging READ callRinging WRITE setCallRinging NOTIFY callRingingChanged)
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY userIdChanged)

public:
    explicit IncomingCallHelper(QObject *parent = nullptr);

    QString callStatusMsg() const { return m_callStatusMsg; }
    void setCallStatusMsg(const QString &value);
    QString callSubStatusMsg() const { return m_callSubStatusMsg; }
    void setCallSubStatusMsg(const QString &value);
    bool callRinging() const { return m_callRinging; }
    void setCallRinging(bool value);
    QString userId() const { return m_userId; }
    void setUserId(const QString &value);

    // Fills the texts and the caller's user name and starts ringing; nothing without a caller.
    void showCallAlert(const QString &statusMsg, const QString &subStatusMsg,
        TovraCore::TovraUser *caller, TovraCore::TovraConvo *convo);

    Q_INVOKABLE void callAccepted();
    Q_INVOKABLE void callDeclined();

signals:
    void callStatusMsgChanged();
    void callSubStatusMsgChanged();
    void callRingingChanged();
    void userIdChanged();

private:
    QString m_callStatusMsg;
    QString m_callSubStatusMsg;
    bool m_callRinging = false;
    QString m_userId;
};
