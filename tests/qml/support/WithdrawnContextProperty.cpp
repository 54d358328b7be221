// Takes a context property of the test's engine away for a while, so a test can show what a
// component does when the program has not published that object (yet). Whatever was withdrawn
// comes back on restore() and when this object goes.
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QtQml>

class WithdrawnContextProperty : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~WithdrawnContextProperty() override { restore(); }

    // Afterwards the name reads as undefined in every binding of the engine.
    Q_INVOKABLE bool withdraw(const QString &name)
    {
        QQmlContext *root = rootContext();
        if (!root)
            return false;
        m_engine = qmlEngine(this);
        if (!m_withdrawn.contains(name))
            m_withdrawn.insert(name, root->contextProperty(name));
        root->setContextProperty(name, QVariant());
        return true;
    }

    Q_INVOKABLE void restore()
    {
        QQmlContext *root = m_engine ? m_engine->rootContext() : nullptr;
        if (root) {
            for (auto it = m_withdrawn.cbegin(); it != m_withdrawn.cend(); ++it)
                root->setContextProperty(it.key(), it.value());
        }
        m_withdrawn.clear();
    }

private:
    QQmlContext *rootContext() const
    {
        QQmlEngine *engine = qmlEngine(this);
        return engine ? engine->rootContext() : nullptr;
    }

    QPointer<QQmlEngine> m_engine;
    QHash<QString, QVariant> m_withdrawn;
};

static void registerWithdrawnContextProperty()
{
    qmlRegisterType<WithdrawnContextProperty>("TovraTest", 1, 0, "WithdrawnContextProperty");
}
Q_COREAPP_STARTUP_FUNCTION(registerWithdrawnContextProperty)

#include "WithdrawnContextProperty.moc"
