// Test stand-in for the environment manager's QML type (com.tovra.interfaces 1.0), so that QML can
// name its enumeration as EnvironmentMgr.VerificationRequired and so on. The context property
// `environmentMgr` itself is the QML fake FakeEnvironmentMgr.qml.
#include <QCoreApplication>
#include <QObject>
#include <QtQml>

class EnvironmentMgrStandIn : public QObject
{
    Q_OBJECT
public:
    enum VerificationMode {
        VerificationRequired = 0,
        VerificationOptional = 1,
        VerificationNone = 2
    };
    Q_ENUM(VerificationMode)
};

static void registerEnvironmentMgrStandIn()
{
    qmlRegisterUncreatableType<EnvironmentMgrStandIn>("com.tovra.interfaces", 1, 0,
        "EnvironmentMgr", QStringLiteral("This type is not instantiable"));
}
Q_COREAPP_STARTUP_FUNCTION(registerEnvironmentMgrStandIn)

#include "EnvironmentMgrStandIn.moc"
