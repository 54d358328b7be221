// The sign-in screens' `EmailValidator` (module Validators 1.0) is the front end's own validator.
// The QML runner has no runtime, so each validator gets a real environment manager of its own,
// fed from the QML fake `environmentMgr`: its e-mail mode and user-name rules, whenever a test
// changes them.
#include "core/api/EnvironmentMgr.h"
#include "ui/front/EmailValidator.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QQmlContext>
#include <QtQml>

class FedEmailValidator : public EmailValidator
{
    Q_OBJECT
public:
    explicit FedEmailValidator(QQuickItem *parent = nullptr)
        : EmailValidator(parent)
    {
        setEnvironment(&m_environment);
    }

    // Before any binding is applied: the first text is already checked under the fake's rules.
    void classBegin() override
    {
        EmailValidator::classBegin();
        QQmlContext *context = qmlContext(this);
        m_fake = context
            ? context->contextProperty(QStringLiteral("environmentMgr")).value<QObject *>()
            : nullptr;
        if (!m_fake)
            return;
        const QMetaMethod feed
            = staticMetaObject.method(staticMetaObject.indexOfSlot("feedEnvironment()"));
        for (const char *name : { "emailAsUserIdMode", "userNameRules" }) {
            const QMetaProperty property
                = m_fake->metaObject()->property(m_fake->metaObject()->indexOfProperty(name));
            if (property.hasNotifySignal())
                connect(m_fake, property.notifySignal(), this, feed);
        }
        feedEnvironment();
    }

private slots:
    void feedEnvironment()
    {
        if (!m_fake)
            return;
        m_environment.setEmailAsUserIdMode(m_fake->property("emailAsUserIdMode").toBool());
        m_environment.setUserNameRules(m_fake->property("userNameRules").toString());
    }

private:
    EnvironmentMgr m_environment;
    QPointer<QObject> m_fake;
};

static void registerSignInTypes()
{
    qmlRegisterType<FedEmailValidator>("Validators", 1, 0, "EmailValidator");
}
Q_COREAPP_STARTUP_FUNCTION(registerSignInTypes)

#include "SignInTypes.moc"
