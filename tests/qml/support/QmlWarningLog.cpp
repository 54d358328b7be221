// Collects the warnings of the engine a test runs in (binding errors, exceptions in handlers,
// failed assignments), so that a Quick Test can fail on any of them: `import TovraTest 1.0`, then
// `compare(QmlWarnings.text, "")`. One log per engine, made when a test first names it.
#include <QCoreApplication>
#include <QObject>
#include <QQmlEngine>
#include <QQmlError>
#include <QStringList>
#include <QtQml>

class QmlWarningLog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    // No parent: the engine owns the singletons its providers return.
    explicit QmlWarningLog(QQmlEngine *engine)
    {
        connect(engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError> &warnings) {
            for (const QQmlError &warning : warnings)
                m_lines << warning.toString();
            emit changed();
        });
    }

    int count() const { return m_lines.size(); }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }

    Q_INVOKABLE void clear()
    {
        m_lines.clear();
        emit changed();
    }

signals:
    void changed();

private:
    QStringList m_lines;
};

static void registerQmlWarningLog()
{
    qmlRegisterSingletonType<QmlWarningLog>("TovraTest", 1, 0, "QmlWarnings",
        [](QQmlEngine *engine, QJSEngine *) -> QObject * { return new QmlWarningLog(engine); });
}
Q_COREAPP_STARTUP_FUNCTION(registerQmlWarningLog)

#include "QmlWarningLog.moc"
