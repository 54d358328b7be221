// The front-end controller's own QML types the widgets use, registered as the controller does.
#include "ui/front/TransientItem.h"

#include <QCoreApplication>
#include <QtQml>

static void registerFrontTypes()
{
    qmlRegisterType<TransientItem>("com.tovra.widgets", 1, 0, "TransientItem");
}
Q_COREAPP_STARTUP_FUNCTION(registerFrontTypes)
