// `QmlFileRedirect` (module TovraTest 1.0): lets a Quick Test serve its own file in place of a
// QML file a component loads by name, through the test environment's URL interceptor. The
// redirects it made end with it.
#include "qml/support/QmlTestEnvironment.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QtQml>

class QmlFileRedirect : public QObject
{
    Q_OBJECT

public:
    explicit QmlFileRedirect(QObject *parent = nullptr)
        : QObject(parent)
    { }
    ~QmlFileRedirect() override
    {
        for (const QUrl &from : qAsConst(m_made))
            setQmlFileRedirect(from, QUrl());
    }

    Q_INVOKABLE void redirect(const QUrl &from, const QUrl &to)
    {
        setQmlFileRedirect(from, to);
        if (!m_made.contains(from))
            m_made.append(from);
    }

private:
    QList<QUrl> m_made;
};

static void registerQmlFileRedirect()
{
    qmlRegisterType<QmlFileRedirect>("TovraTest", 1, 0, "QmlFileRedirect");
}
Q_COREAPP_STARTUP_FUNCTION(registerQmlFileRedirect)

#include "QmlFileRedirect.moc"
