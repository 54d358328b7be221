#pragma once

class MessageComposer;
class TovraFileTransferService;
class TovraMessageService;
class TovraSwitchboardService;
class TovraTaskService;
namespace TovraCore {
class TovraAudioVideoControlMgr;
class TovraOneToOneMgr;
class TovraSecureRoomMgr;
}

// The services and managers the front end's wiring connects; null where there is none.
struct FrontServices
{
    TovraSwitchboardService *switchboard = nullptr;
    TovraMessageService *messages = nullptr;
    TovraTaskService *tasks = nullptr;
    TovraFileTransferService *files = nullptr;
    TovraCore::TovraSecureRoomMgr *rooms = nullptr;
    TovraCore::TovraOneToOneMgr *oneToOne = nullptr;
    TovraCore::TovraAudioVideoControlMgr *calls = nullptr;
    MessageComposer *composer = nullptr;
};

// Where the feature controllers take their services from: a given set (tests), else the
// runtime's as they are when asked, since the runtime may start them after the front end exists.
// Lives on the GUI thread.
class FrontServiceSource
{
public:
    FrontServices current() const;
    void use(const FrontServices &services);

private:
    FrontServices m_given;
    bool m_isGiven = false;
};
