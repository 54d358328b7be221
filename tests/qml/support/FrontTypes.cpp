// The front-end controller's own QML types the widgets use, registered as the controller does.
#include "ui/front/SoftwareVideoOutput.h"
#include "ui/front/TovraLoginMode.h"
#include "ui/front/TransientItem.h"
#include "ui/front/devices/RecoveryKeyImageWriter.h"

#include <QCoreApplication>
#include <QtQml>

static void registerFrontTypes()
{
    qmlRegisterType<TransientItem>("com.tovra.widgets", 1, 0, "TransientItem");
    qmlRegisterType<TovraLoginMode>("TovraLoginMode", 1, 0, "TovraLoginMode");
    RecoveryKeyImageWriter::registerQmlType();
    SoftwareVideoOutput::registerQmlType();
}
Q_COREAPP_STARTUP_FUNCTION(registerFrontTypes)
