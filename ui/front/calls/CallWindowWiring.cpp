/*
 * Connects a call window's six control signals to adapter slots by their signature text, so
 * changing a slot's name or parameters means changing the text here too.
 */
#include "ui/front/calls/CallWindowWiring.h"

#include "calls/CallWindowScene.h"
#include "calls/CallbackManager.h"
#include "calls/KaloProxyAdapter.h"
#include "ui/front/RootSignalConnect.h"

void wireCallWindowToAdapter(QObject *root, KaloProxyAdapter *adapter)
{
    // Comes before the null check because the registry needs the root even without an adapter.
    CallbackManager::setCallWindowRoot(root);
    if (!adapter)
        return;
    using namespace CallWindowScene;
    connectRootSignals(root,
        { { sig::signalAddVideo, adapter, "unmuteCamera()" },
            { sig::signalDropVideo, adapter, "muteCamera()" },
            { sig::signalStopScreenShare, adapter, "stopScreenShare()" },
            { sig::signalMuteAudio, adapter, "muteAudio()" },
            { sig::signalUnmuteAudio, adapter, "unmuteAudio()" },
            { sig::signalHoldCall, adapter, "putCallOnHold(bool)" } });
}
