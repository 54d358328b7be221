// Test stand-ins for the two types the front-end controller registers for the sign-in screens:
// `EmailValidator` (module Validators 1.0) and `TovraLoginMode` (module TovraLoginMode 1.0).
// The validator reads the mode and user-name rules of the context property `environmentMgr`,
// as the real one reads the environment manager.
#include <QCoreApplication>
#include <QObject>
#include <QQmlContext>
#include <QRegularExpression>
#include <QtQml>

// Rechecks the text each time it changes, under the rules `environmentMgr` holds at that moment,
// and keeps the verdict for `valid`.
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
        // The verdict is stored before emailChanged goes out, so a handler of that signal reads a
        // `valid` that belongs to the new text.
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
        // Without a QML context or that object there are no rules to apply, so no text is valid.
        if (!env)
            return false;
        if (env->property("emailAsUserIdMode").toBool() || m_forceEmailCheck) {
            static const QRegularExpression address(
                QStringLiteral("^[A-Z0-9._%+-]{1,64}@(?:[A-Z0-9](?:[A-Z0-9-]*[A-Z0-9])?\\.)+"
                               "(?:[A-Z][A-Z0-9-]*|xn--[A-Z0-9-]+)$"),
                QRegularExpression::CaseInsensitiveOption);
            // Blanks around an address are ignored here, and at most 254 characters pass.
            const QString trimmed = m_email.trimmed();
            return trimmed.size() < 255 && address.match(trimmed).hasMatch();
        }
        // A user name is matched untrimmed, and a match anywhere in it is enough unless the rules
        // carry their own anchors. Empty rules match everything and leave only the length: "ab"
        // fails, "abc" passes.
        const QRegularExpression rules(env->property("userNameRules").toString());
        return m_email.size() >= 3 && rules.isValid() && rules.match(m_email).hasMatch();
    }

    QString m_email;
    bool m_forceEmailCheck = false;
    // False is right for the initial empty text, which fails both the address pattern and the
    // three-character minimum.
    bool m_valid = false;
};

class TovraLoginModeStandIn : public QObject
{
    Q_OBJECT
public:
    enum Mode {
        LOGIN_NATIVE = 0,
        LOGIN_SSO_KICKOUT = 1,
        LOGIN_SSO_EXPIRED = 2,
        LOGIN_SSO_MIGRATION = 3,
        LOGIN_RESET = 4
    };
    Q_ENUM(Mode)
};

// Runs as the application object is constructed, so both types are known before an engine loads a
// file that imports them. QML cannot create the mode type; it only reads the enumerators that
// Q_ENUM exposes.
static void registerSignInTypesStandIn()
{
    qmlRegisterType<EmailValidatorStandIn>("Validators", 1, 0, "EmailValidator");
    qmlRegisterUncreatableType<TovraLoginModeStandIn>("TovraLoginMode", 1, 0, "TovraLoginMode",
        QStringLiteral("TovraLoginMode only carries the sign-in modes"));
}
Q_COREAPP_STARTUP_FUNCTION(registerSignInTypesStandIn)

#include "SignInTypesStandIn.moc"
