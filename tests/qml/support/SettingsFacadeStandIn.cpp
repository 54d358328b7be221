// `SettingsFacadeStandIn` (TovraTest 1.0): the root of the settings facade's QML fake
// (fakes/FakeTovraSettings.qml). The facade's auto-login and two-factor properties notify with
// signals that carry arguments, which a QML property cannot, so they live here. It answers as the
// facade and the controller's password check do; the two-factor request waits for the test's
// `completeTwoFactor` as the server's answer would. Every call is recorded in `calls`.
#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QtQml>

class SettingsFacadeStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAutoLoginEnabled READ isAutoLoginEnabled WRITE setAutoLoginEnabled NOTIFY
            isAutoLoginEnabledChanged)
    Q_PROPERTY(bool is2FAEnabled READ is2FAEnabled WRITE set2FAEnabled NOTIFY is2FAEnabledChanged)
    Q_PROPERTY(bool is2FAActive READ is2FAActive NOTIFY is2FAActiveChanged)
    // Writable here for the tests; the facade's reads the environment's policy.
    Q_PROPERTY(bool alwaysReauthenticate MEMBER m_alwaysReauthenticate NOTIFY policyChanged)
    // The password the controller's check accepts.
    Q_PROPERTY(QString accountPassword MEMBER m_accountPassword NOTIFY policyChanged)
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)
    // Whether a two-factor confirmation is waiting for `completeTwoFactor`.
    Q_PROPERTY(bool twoFactorPending READ twoFactorPending NOTIFY callsChanged)

public:
    using QObject::QObject;

    bool isAutoLoginEnabled() const { return m_autoLogin; }
    bool is2FAEnabled() const { return m_twoFactorEnabled; }
    bool is2FAActive() const { return m_twoFactorActive; }
    QStringList calls() const { return m_calls; }
    bool twoFactorPending() const { return m_twoFactorPending; }

    // Puts the stored state in place without answering anything, as a sign-in would leave it.
    Q_INVOKABLE void store(bool autoLogin, bool twoFactorEnabled, bool twoFactorActive)
    {
        m_autoLogin = autoLogin;
        m_twoFactorEnabled = twoFactorEnabled;
        m_twoFactorActive = twoFactorActive;
    }

    Q_INVOKABLE void resetStandIn()
    {
        store(false, false, false);
        m_alwaysReauthenticate = false;
        m_accountPassword = QStringLiteral("secret-pass");
        m_twoFactorPending = false;
        m_calls.clear();
        emit policyChanged();
        emit callsChanged();
    }

    // The controller's check behind the window's turnOnAutoLogin: answers inside the call.
    Q_INVOKABLE void slotTurnOnAutoLogin(const QString &password)
    {
        record(QStringLiteral("slotTurnOnAutoLogin"));
        if (password == m_accountPassword && !password.isEmpty())
            setAutoLoginEnabled(true);
        else
            emit isAutoLoginEnabledChanged(
                true, true, QStringLiteral("Incorrect credentials - please try again."), QString());
    }

    // The server's answer to the pending two-factor confirmation.
    Q_INVOKABLE void completeTwoFactor(bool success)
    {
        if (!m_twoFactorPending)
            return;
        m_twoFactorPending = false;
        emit callsChanged();
        if (!success) {
            emit is2FAActiveChanged(true);
            return;
        }
        set2FAEnabled(false);
        m_twoFactorActive = false;
        emit is2FAActiveChanged(false);
    }

public slots:
    void setAutoLoginEnabled(bool flag)
    {
        record(QStringLiteral("setAutoLoginEnabled|%1").arg(flag ? "true" : "false"));
        if (m_autoLogin == flag)
            return;
        const QString failed = QStringLiteral("Could not enable auto login.");
        if (flag && (m_twoFactorActive || m_alwaysReauthenticate)) {
            const QString reason = m_twoFactorActive && m_alwaysReauthenticate
                ? QStringLiteral("2FA and reauthentication are set")
                : (m_twoFactorActive ? QStringLiteral("2FA is set")
                                     : QStringLiteral("Reauthentication is set"));
            emit isAutoLoginEnabledChanged(true, false, failed, reason);
            return;
        }
        m_autoLogin = flag;
        emit isAutoLoginEnabledChanged(false, false, failed, QString());
    }

    void set2FAEnabled(bool flag)
    {
        record(QStringLiteral("set2FAEnabled|%1").arg(flag ? "true" : "false"));
        if (flag == m_twoFactorEnabled) {
            emit is2FAEnabledChanged(true, QStringLiteral("EQUAL"));
            return;
        }
        // Switching on asks the server for a set-up; no screen here does.
        if (flag)
            return;
        m_twoFactorEnabled = false;
        emit is2FAEnabledChanged(false, QString());
    }

    void set2FAActive(bool flag, const QString &code)
    {
        record(QStringLiteral("set2FAActive|%1|%2").arg(flag ? "true" : "false", code));
        if (flag == m_twoFactorActive) {
            emit is2FAActiveChanged(true);
            return;
        }
        m_twoFactorPending = true;
        emit callsChanged();
    }

signals:
    void isAutoLoginEnabledChanged(
        bool isError, bool passwordFail, const QString &errMsg1, const QString &errMsg2);
    void is2FAEnabledChanged(bool isError, const QString &url);
    void is2FAActiveChanged(bool isError);
    void policyChanged();
    void callsChanged();

private:
    void record(const QString &call)
    {
        m_calls << call;
        emit callsChanged();
    }

    bool m_autoLogin = false;
    bool m_twoFactorEnabled = false;
    bool m_twoFactorActive = false;
    bool m_alwaysReauthenticate = false;
    bool m_twoFactorPending = false;
    QString m_accountPassword = QStringLiteral("secret-pass");
    QStringList m_calls;
};

static void registerSettingsFacadeStandIn()
{
    qmlRegisterType<SettingsFacadeStandIn>("TovraTest", 1, 0, "SettingsFacadeStandIn");
}
Q_COREAPP_STARTUP_FUNCTION(registerSettingsFacadeStandIn)

#include "SettingsFacadeStandIn.moc"
