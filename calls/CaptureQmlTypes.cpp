#include "calls/CaptureQmlTypes.h"

#include "calls/ForeignWindowOverlay.h"
#include "calls/FullScreenableWindow.h"
#include "calls/ScreenOverlay.h"

#include <QtQml>

void registerCaptureQmlTypes()
{
    const char *const uri = "com.tovra.widgets";
    qmlRegisterType<ScreenOverlay>(uri, 1, 0, "ScreenOverlay");
    qmlRegisterType<ForeignWindowOverlay>(uri, 1, 0, "ForeignWindowOverlay");
    qmlRegisterType<FullScreenableWindow>(uri, 1, 0, "FullScreenableWindow");
    // QQuickWindow's revision-1 members, reached through this module by the window types' users.
    qmlRegisterRevision<QQuickWindow, 1>(uri, 1, 0);
}
