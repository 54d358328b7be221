// `PublishedUsernameValidator` (TovraTest 1.0): while one exists, the engine's
// `usernameValidatorHelper` is the program's own user-name validator instead of the fake, so that
// a screen's user-name rule is tested against the real expression. The fake comes back when it
// goes.
#include "ui/models/TovraUserDirectoryModel.h"
#include "ui/models/UsernameValidatorHelper.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml>

class PublishedUsernameValidator : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)

public:
    using QObject::QObject;
    ~PublishedUsernameValidator() override
    {
        if (m_engine)
            m_engine->rootContext()->setContextProperty(QLatin1String(kName), m_replaced);
    }

    void classBegin() override { }
    void componentComplete() override
    {
        m_engine = qmlEngine(this);
        if (!m_engine)
            return;
        QQmlContext *root = m_engine->rootContext();
        m_replaced = root->contextProperty(QLatin1String(kName));
        root->setContextProperty(QLatin1String(kName), &m_helper);
    }

private:
    static constexpr char kName[] = "usernameValidatorHelper";

    UsernameValidatorHelper m_helper;
    QPointer<QQmlEngine> m_engine;
    QVariant m_replaced;
};

static void registerPublishedUsernameValidator()
{
    qmlRegisterType<PublishedUsernameValidator>("TovraTest", 1, 0, "PublishedUsernameValidator");
}
Q_COREAPP_STARTUP_FUNCTION(registerPublishedUsernameValidator)

#include "PublishedUsernameValidator.moc"
