// The recorder's QML type as the front-end controller registers it, so that screens and the fake
// recorder name its states as VoiceMemoRecorder.Recording and so on from the native enum.
#include "ui/front/VoiceMemoRecorder.h"

#include <QCoreApplication>
#include <QtQml>

static void registerVoiceMemoTypes()
{
    qmlRegisterUncreatableType<VoiceMemoRecorder>("com.tovra.interfaces", 1, 0, "VoiceMemoRecorder",
        QStringLiteral("This type is not instantiable"));
}
Q_COREAPP_STARTUP_FUNCTION(registerVoiceMemoTypes)
