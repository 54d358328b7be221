import QtQuick 2.15

// The call window's root members that the control bar and the screen chooser use. A test declares
// it with the id `audioVideoWall` and puts the components under test inside, so that they find it
// by name as they find the real window. `events` records the signals and calls that reach it, in
// order, each signal with the toggle states it found.
Item {
    width: 900
    height: 650

    property string muteState: "off"
    property string videoState: "off"
    property string onHoldState: "off"
    property bool sharingScreen: false
    property bool remoteSharingScreen: false
    property bool connected: true
    property int sharedScreenIndex: 0
    property bool appSharingRequest: false

    property var events: []

    signal signalStopAudioVideoSession()
    signal signalAddVideo()
    signal signalDropVideo()
    signal signalStopScreenShare()
    signal signalMuteAudio()
    signal signalUnmuteAudio()
    signal signalHoldCall(bool hold)

    function note(what) {
        events = events.concat([what]);
    }

    function states() {
        return " video=" + videoState + " mute=" + muteState + " hold=" + onHoldState;
    }

    onSignalStopAudioVideoSession: note("signalStopAudioVideoSession")
    onSignalAddVideo: note("signalAddVideo" + states())
    onSignalDropVideo: note("signalDropVideo" + states())
    onSignalStopScreenShare: note("signalStopScreenShare")
    onSignalMuteAudio: note("signalMuteAudio" + states())
    onSignalUnmuteAudio: note("signalUnmuteAudio" + states())
    onSignalHoldCall: note("signalHoldCall:" + hold + states())

    function setScreenShareState(state) { note("setScreenShareState:" + state); }
    function closeCallWindow() { note("closeCallWindow"); }
    function showDisabledFeatureMessage() { note("showDisabledFeatureMessage"); }
    function startScreenSharing() {
        note("startScreenSharing:" + sharedScreenIndex + ":" + appSharingRequest);
    }

    // The state of a connected call with nothing toggled, and an empty record.
    function reset() {
        muteState = "off";
        videoState = "off";
        onHoldState = "off";
        sharingScreen = false;
        remoteSharingScreen = false;
        connected = true;
        sharedScreenIndex = 0;
        appSharingRequest = false;
        events = [];
    }
}
