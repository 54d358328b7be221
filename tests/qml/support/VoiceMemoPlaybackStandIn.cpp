#include "VoiceMemoPlaybackStandIn.h"

#include <QtQml>

void registerQuickTestStandIns()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qmlRegisterType<VoiceMemoPlaybackStandIn>("VoiceMemoPlayback", 1, 0, "VoiceMemoPlayback");
}
