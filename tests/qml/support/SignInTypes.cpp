// Test stand-in for the front-end controller's `EmailValidator` (module Validators 1.0): the QML
// runner has no runtime, so its environment manager is the QML fake `environmentMgr`, whose mode
// and user-name rules this stand-in reads the way the real validator reads the runtime's.
#include <QCoreApplication>
#include <QObject>
#include <QQmlContext>
#include <QRegularExpression>
#include <QtQml>

class EmailValidatorStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(bool forceEmailCheck READ forceEmailCheck WRITE setForceEmailCheck NOTIFY
            forceEmailCheckChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
public:
    using QObject::QObject;

    QString email() const { return m_email; }
    bool forceEmailCheck() const { return m_forceEmailCheck; }
    bool valid() const { return m_valid; }

    void setEmail(const QString &email)
    {
        if (email == m_email)
            return;
        m_email = email;
        const bool valid = check();
        if (valid != m_valid) {
            m_valid = valid;
            emit validChanged();
        }
        emit emailChanged();
    }

    void setForceEmailCheck(bool force)
    {
        if (force == m_forceEmailCheck)
            return;
        m_forceEmailCheck = force;
        emit forceEmailCheckChanged();
    }

signals:
    void emailChanged();
    void forceEmailCheckChanged();
    void validChanged();
    void userIdModeChanged();

private:
    bool check() const
    {
        QQmlContext *context = qmlContext(this);
        QObject *env = context
            ? context->contextProperty(QStringLiteral("environmentMgr")).value<QObject *>()
            : nullptr;
        if (!env)
            return false;
        if (env->property("emailAsUserIdMode").toBool() || m_forceEmailCheck) {
            static const QRegularExpression address(
                QStringLiteral("^[A-Z0-9._%+-]{1,64}@(?:[A-Z0-9](?:[A-Z0-9-]*[A-Z0-9])?\\.)+"
                               "(?:[A-Z][A-Z0-9-]*|xn--[A-Z0-9-]+)$"),
                QRegularExpression::CaseInsensitiveOption);
            const QString trimmed = m_email.trimmed();
            return trimmed.size() < 255 && address.match(trimmed).hasMatch();
        }
        const QRegularExpression rules(env->property("userNameRules").toString());
        return m_email.size() >= 3 && rules.isValid() && rules.match(m_email).hasMatch();
    }

    QString m_email;
    bool m_forceEmailCheck = false;
    bool m_valid = false;
};

static void registerSignInTypesStandIn()
{
    qmlRegisterType<EmailValidatorStandIn>("Validators", 1, 0, "EmailValidator");
}
Q_COREAPP_STARTUP_FUNCTION(registerSignInTypesStandIn)

#include "SignInTypesStandIn.moc"
