// The message bubbles' text helper, creatable from the QML fakes.

#include "ui/front/MessageFormatHelper.h"

#include <QCoreApplication>
#include <QtQml>

static void registerMessageFormatTypes()
{
    qmlRegisterType<MessageFormatHelper>("com.tovra.testing", 1, 0, "MessageFormatHelper");
}
Q_COREAPP_STARTUP_FUNCTION(registerMessageFormatTypes)
