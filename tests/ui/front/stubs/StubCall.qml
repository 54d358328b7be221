import QtQuick 2.15
import QtQuick.Window 2.15

// The call window's root interface and nothing else; every function records its call.
Window {
    id: root
    visible: false
    width: 320
    height: 240

    property int numParticipantsJoined: 0
    property bool isIncoming: false

    signal signalStopAudioVideoSession()
    signal signalAddVideo()
    signal signalDropVideo()
    signal signalStartScreenShare(int screenIndex, bool appSharingRequest)
    signal signalStopScreenShare()
    signal signalMuteAudio()
    signal signalUnmuteAudio()
    signal signalHoldCall(bool hold)
    signal additionalUsersSelected(string hashes)

    // Not part of the root interface: the record of the calls, read by the tests.
    QtObject {
        id: callLog
        objectName: "callLog"
        property var calls: []
        // What getFloatingCallControlsWindow answers.
        property var floating: null
        function add(name, args) {
            calls = calls.concat([{ "name": name, "args": args }])
        }
        function clear() {
            calls = []
        }
        function count(name) {
            var n = 0
            for (var i = 0; i < calls.length; ++i)
                if (calls[i].name === name)
                    ++n
            return n
        }
        function last(name) {
            for (var i = calls.length - 1; i >= 0; --i)
                if (calls[i].name === name)
                    return calls[i]
            return null
        }
    }

    function closeCallWindow() {
        callLog.add("closeCallWindow", [])
    }
    function createCallTile(userID) {
        callLog.add("createCallTile", [userID])
    }
    function getFloatingCallControlsWindow() {
        callLog.add("getFloatingCallControlsWindow", [])
        return callLog.floating
    }
    function networkUnstable(state) {
        callLog.add("networkUnstable", [state])
    }
    function setActiveSpeaker(userId) {
        callLog.add("setActiveSpeaker", [userId])
    }
    function setOtherCallUser(user) {
        callLog.add("setOtherCallUser", [user])
    }
    function setRemoteScreenShareState(state) {
        callLog.add("setRemoteScreenShareState", [state])
    }
    function setScreenShareState(state) {
        callLog.add("setScreenShareState", [state])
    }
    function setScreenSharer(userId) {
        callLog.add("setScreenSharer", [userId])
    }
    function setViewMode(one2one) {
        callLog.add("setViewMode", [one2one])
    }
    function showAndRaise() {
        callLog.add("showAndRaise", [])
    }
    function showInviteNotificationToast(inviter, invitees) {
        callLog.add("showInviteNotificationToast", [inviter, invitees])
    }
    function updateAudioMuteState(mute) {
        callLog.add("updateAudioMuteState", [mute])
    }
    function updateCameraMuteState(mute) {
        callLog.add("updateCameraMuteState", [mute])
    }
    // The window's own raise, which the native side calls too.
    function raise() {
        callLog.add("raise", [])
    }
}
