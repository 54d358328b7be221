import QtQuick 2.15
import QtQuick.Window 2.15

// A stand-in for the call window: its root functions and properties, each function recording its
// call; `floating` is what getFloatingCallControlsWindow answers.
Window {
    id: root
    property int numParticipantsJoined: 0
    property bool isIncoming: false
    property var floating: null
    // Every call as { "name": ..., "args": [...] }, in call order.
    property var calls: []
    function record(name, args) {
        var list = calls;
        list.push({ "name": name, "args": Array.prototype.slice.call(args) });
        calls = list;
    }
    function names() { return calls.map(function(c) { return c.name; }); }
    function closeCallWindow() { record("closeCallWindow", arguments); }
    function createCallTile(userID) { record("createCallTile", arguments); }
    function getFloatingCallControlsWindow() { record("getFloatingCallControlsWindow", arguments); return floating; }
    function networkUnstable(state) { record("networkUnstable", arguments); }
    function setActiveSpeaker(userId) { record("setActiveSpeaker", arguments); }
    function setOtherCallUser(user) { record("setOtherCallUser", arguments); }
    function setRemoteScreenShareState(state) { record("setRemoteScreenShareState", arguments); }
    function setScreenShareState(state) { record("setScreenShareState", arguments); }
    function setScreenSharer(userId) { record("setScreenSharer", arguments); }
    function setViewMode(one2one) { record("setViewMode", arguments); }
    function showAndRaise() { record("showAndRaise", arguments); }
    function showInviteNotificationToast(inviter, invitees) { record("showInviteNotificationToast", arguments); }
    function updateAudioMuteState(mute) { record("updateAudioMuteState", arguments); }
    function updateCameraMuteState(mute) { record("updateCameraMuteState", arguments); }
    function raise() { record("raise", arguments); }

    signal signalStopAudioVideoSession()
    signal signalAddVideo()
    signal signalDropVideo()
    signal signalStartScreenShare(int screenIndex, bool appSharingRequest)
    signal signalStopScreenShare()
    signal signalMuteAudio()
    signal signalUnmuteAudio()
    signal signalHoldCall(bool hold)
    signal additionalUsersSelected(string hashes)
}
