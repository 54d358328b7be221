// Qt Quick Test runner for every folder of tests/qml/ (the folder comes with -input).
#include "qml/support/QmlTestEnvironment.h"
#include "qml/support/VoiceMemoPlaybackStandIn.h"

#include <QObject>
#include <QQmlEngine>
#include <QtQuickTest>

class QmlTestSetup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        registerQuickTestStandIns();
        installQmlTestEnvironment(engine);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tovra_qml, QmlTestSetup)

#include "main.moc"
