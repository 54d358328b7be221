// The call window's native window types (`FullScreenableWindow`, `ScreenOverlay`,
// `ForeignWindowOverlay` in com.tovra.widgets 1.0), registered as the program registers them, so
// that tests and the gallery load the real call window scene.
#include "calls/CaptureQmlTypes.h"

#include <QCoreApplication>

static void registerFullScreenableWindowType()
{
    registerCaptureQmlTypes();
}
Q_COREAPP_STARTUP_FUNCTION(registerFullScreenableWindowType)
