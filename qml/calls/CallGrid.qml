import QtQuick 2.15
import QtQuick.Window 2.15

// The call window's root interface, until the call window itself is built: the native side
// writes these properties, calls these functions and listens to these signals.
Window {
    id: callWindow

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

    visible: false
    width: 960
    height: 640
    title: qsTr("Call")

    function closeCallWindow() {
        callWindow.visible = false
    }

    function createCallTile(userID) {
    }

    function getFloatingCallControlsWindow() {
        return null
    }

    function networkUnstable(state) {
    }

    function setActiveSpeaker(userId) {
    }

    function setOtherCallUser(user) {
        callWindow.title = user
    }

    function setRemoteScreenShareState(state) {
    }

    function setScreenShareState(state) {
    }

    function setScreenSharer(userId) {
    }

    function setViewMode(one2one) {
    }

    function showAndRaise() {
        callWindow.showNormal()
        callWindow.raise()
    }

    function showInviteNotificationToast(inviter, invitees) {
    }

    function updateAudioMuteState(mute) {
    }

    function updateCameraMuteState(mute) {
    }
}
