import QtGraphicalEffects 1.0
import QtQml 2.2
import QtQuick 2.9
import QtQuick.Controls 2.2
import Qt.labs.platform 1.0 as QtLabs
import QtQuick.Window 2.3
import KaloVideoWindow 1.0
import com.tovra.widgets 1.0
import "../widgets"
import "../window"
import "../calls"
import "../style.js" as TovraStyle
import "../calls/callCellCreation.js" as CallCellFactory

// The call window: one scene, created hidden at start-up and never destroyed. It holds the call's
// state; the native side drives it through the root functions below and listens to the root
// signals. Served as qrc:/qml/CallGrid.qml: its siblings in qml/calls are reached as "../calls".
// The sounds come from DynamicSoundEffect, so the multimedia module loads with the first tone
// rather than with the window.
FullScreenableWindow {
    id: audioVideoWall

    property int callDuration: 0
    property int numParticipantsJoined: 0
    property bool one2oneView: false
    property bool sharingScreen: false
    property bool remoteSharingScreen: false
    property int sharedScreenIndex: 0
    property bool appSharingRequest: false
    property alias callEndSound: callEndSound
    property string __activeSpeakerId: ""
    property string __screenSharerId: ""
    property int __unstableStreamCount: 0
    // Bound by the participant area below.
    property int numCols: 1
    property int numRows: 1
    property int videoSize: 0
    property string muteState: "off"
    property string videoState: "off"
    property string onHoldState: "off"
    property bool __showingAddUserDialog: false
    property string otherCallUser: ""
    property bool isIncoming: false
    property bool connected: false
    property string associatedConvoTitle: ""
    // The grid the tile factory makes remote participants' tiles in (callCellCreation.js).
    readonly property alias callPartipantGrid: callsRect.grid

    signal signalStopAudioVideoSession()
    signal signalAddVideo()
    signal signalDropVideo()
    signal signalStartScreenShare(int screenIndex, bool appSharingRequest)
    signal signalStopScreenShare()
    signal signalMuteAudio()
    signal signalUnmuteAudio()
    signal signalHoldCall(bool hold)
    signal additionalUsersSelected(string hashes)

    title: getWindowTitle()
    visible: false
    width: 900
    height: 650
    minimumWidth: 675
    minimumHeight: 325

    function setViewMode(one2one) {
        one2oneView = one2one;
        if (one2oneView) {
            console.log("showing 1:1 mode");
            // A one-to-one call connects when the other party's tile arrives.
            connected = false;
        } else {
            console.log("showing group mode");
            console.log("VV_UI_CALLING: mode: GROUP");
            otherCallUser = "";
            console.log("VV_UI_DURATION_TIMER_START");
            timer.start();
            console.log("VV_UI_SOUND_IN_CALL");
            callJoinSound.play();
            connected = true;
        }
        callDuration = 0;
        muteState = "off";
        videoState = "off";
        onHoldState = "off";
        __activeSpeakerId = "";
        __screenSharerId = "";
        __unstableStreamCount = 0;
        remoteSharingScreen = false;
        setScreenShareState(false);
        // A window prepared for a new call must not be hidden by a close still waiting for the
        // end of full-screen mode.
        hideWindowTimer.stop();
    }

    function setOtherCallUser(user) {
        otherCallUser = user;
        console.log("otherCallUser " + otherCallUser);
    }

    function showAndRaise() {
        console.log("showAndRaise called!!");
        audioVideoWall.showNormal();
        audioVideoWall.raise();
    }

    function lowerAndHide() {
        audioVideoWall.lower();
        audioVideoWall.hide();
    }

    function closeCallWindow() {
        console.log("VV_UI_CALL_ENDED");
        screenSelectionDialog.close();
        hideDesktopHighlightBorder();
        if (audioVideoWall.actuallyFullScreen) {
            // Hidden once the window has left full-screen mode (hideWindowTimer).
            audioVideoWall.showNormal();
            hideWindowTimer.start();
        } else {
            audioVideoWall.hide();
        }
        console.log("VV_UI_DURATION_TIMER_STOP");
        timer.stop();
        signalDropVideo();
    }

    // The remote tile of a user, or null; the declared tiles (preview, the called user's badge)
    // do not count.
    function __remoteTileOf(userID) {
        var tiles = callsRect.grid.children;
        for (var i = 0; i < tiles.length; ++i) {
            var tile = tiles[i];
            if (tile.userId === undefined || tile.streamId === ":preview"
                    || tile.streamId === ":otherCallUserBadge")
                continue;
            if (tile.userId === userID)
                return tile;
        }
        return null;
    }

    function createCallTile(userID) {
        console.log("VV_UI_IN_CALL");
        // A repeated join report for a user would show that user twice.
        if (__remoteTileOf(userID) !== null) {
            console.log("tile exists already for " + userID);
            return;
        }
        CallCellFactory.create(userID);
        console.log("VV_UI_SOUND_IN_CALL");
        callJoinSound.play();
        if (one2oneView) {
            console.log("VV_UI_DURATION_TIMER_START");
            timer.start();
            connected = true;
        }
    }

    function setActiveSpeaker(userId) {
        console.log("participant switched to active speaker: " + userId);
        __activeSpeakerId = userId !== "" ? userId : tovraDashboardData.myUserId;
    }

    function setScreenSharer(userId) {
        console.log("Screen sharer: " + userId);
        __screenSharerId = userId;
    }

    function networkUnstable(state) {
        if (state)
            __unstableStreamCount += 1;
        else if (__unstableStreamCount > 0)
            __unstableStreamCount -= 1;
        console.log("Number of unstable streams: " + __unstableStreamCount);
    }

    function setScreenShareState(state) {
        console.log("Sharing State: " + state);
        if (sharingScreen === state)
            return;
        if (state && !appSharingRequest) {
            if (tovraSettings.isLinux) {
                // No border and no floating controls here: the window is the only way to stop
                // the share or hang up, so it stays in front.
                showAndRaise();
            } else {
                lowerAndHide();
                showDesktopHighlightBorder();
            }
        }
        if (!state) {
            hideDesktopHighlightBorder();
            showAndRaise();
        }
        sharingScreen = state;
    }

    function setRemoteScreenShareState(state) {
        console.log("Remote Sharing State: " + state);
        remoteSharingScreen = state;
    }

    function startScreenSharing() {
        if (!tovraSettings.isLinux) {
            // Loaded synchronously: the receiver of signalStartScreenShare fetches the border's
            // floating window inside the emit.
            if (appSharingRequest) {
                desktopHighlightBorderLoader.setSource("qrc:/calls/ApplicationHighlightBorder.qml",
                    { "foreignWindowId": appCaptureImageProvider.id(sharedScreenIndex) });
            } else {
                desktopHighlightBorderLoader.setSource(tovraSettings.isWindows
                        ? "qrc:/calls/AlternativeDesktopHighlightBorder.qml"
                        : "qrc:/calls/DesktopHighlightBorder.qml",
                    { "screenIndex": sharedScreenIndex });
            }
        }
        signalStartScreenShare(sharedScreenIndex, appSharingRequest);
    }

    function showDesktopHighlightBorder() {
        if (tovraSettings.isLinux || desktopHighlightBorderLoader.item === null)
            return;
        desktopHighlightBorderLoader.item.visible = true;
    }

    function hideDesktopHighlightBorder() {
        if (tovraSettings.isLinux || desktopHighlightBorderLoader.item === null)
            return;
        desktopHighlightBorderLoader.item.visible = false;
        desktopHighlightBorderLoader.source = "";
    }

    function getFloatingCallControlsWindow() {
        if (desktopHighlightBorderLoader.item === null)
            return null;
        return desktopHighlightBorderLoader.item.__floatingCallControlsWindow;
    }

    function updateAudioMuteState(mute) {
        muteState = mute ? "on" : "off";
    }

    function updateCameraMuteState(mute) {
        videoState = mute ? "off" : "on";
    }

    function showInviteNotificationToast(inviter, invitees) {
        inviteNotificationToast.showToast(inviter, invitees);
    }

    function showDisabledFeatureMessage() {
        disabledFeatureMessageBox.show();
    }

    function getWindowTitle() {
        return branding.productName + " - " + associatedConvoTitle;
    }

    function secondsToMMSS(durationInSeconds) {
        var d = durationInSeconds;
        var hours = Math.floor(d / 3600);
        var minutes = Math.floor((d - hours * 3600) / 60);
        var seconds = Math.floor(d - hours * 3600 - minutes * 60);
        var text = "";
        if (hours > 0)
            text += hours + ":";
        if (hours > 0 && minutes < 10)
            text += "0";
        text += minutes + ":";
        if (seconds < 10)
            text += "0";
        return text + seconds;
    }

    onVisibleChanged: associatedConvoTitle = convoActivator.convoTitle

    onNumParticipantsJoinedChanged: {
        console.log("Number of participants is now: " + numParticipantsJoined);
    }

    // The system's close is refused: the window and its scene outlive every call.
    onClosing: {
        console.log("closing");
        close.accepted = false;
        signalStopAudioVideoSession();
        closeCallWindow();
    }

    // ---- call window (qscene) ----
    Loader {
        id: desktopHighlightBorderLoader
        objectName: "desktopHighlightBorderLoader"
        asynchronous: false
    }

    DynamicSoundEffect {
        id: callEndSound
        source: "qrc:/etc/end.wav"
        loops: 1
    }

    DynamicSoundEffect {
        id: callJoinSound
        objectName: "callJoinSound"
        source: "qrc:/etc/join.wav"
        loops: 1
    }

    Timer {
        id: hideWindowTimer
        objectName: "hideWindowTimer"
        interval: 100
        repeat: false
        running: false
        onTriggered: {
            if (audioVideoWall.actuallyFullScreen)
                hideWindowTimer.restart();
            else
                audioVideoWall.hide();
        }
    }

    Fonts {
        id: fonts
    }

    Rectangle {
        id: background
        anchors.fill: parent
        color: "#070707"
    }
    // ---- end call window ----

    // ---- participant area (qgrid) ----
    // The grid's geometry, from the participant count n and the area's size: up to 4 participants
    // in 2 columns, 5-6 in 3, 7-12 in 4, 13-20 in 5, then 6; all in one row during a remote share.
    // Tiles are square, between 80 and 360; the 20 is the grid's spacing.
    Binding {
        target: audioVideoWall
        property: "numCols"
        value: {
            var n = audioVideoWall.numParticipantsJoined;
            if (audioVideoWall.remoteSharingScreen)
                return n;
            return n >= 21 ? 6 : n >= 13 ? 5 : n >= 7 ? 4 : n >= 5 ? 3 : 2;
        }
    }

    Binding {
        target: audioVideoWall
        property: "numRows"
        value: audioVideoWall.numCols > 0
               ? Math.ceil(audioVideoWall.numParticipantsJoined / audioVideoWall.numCols) : 0
    }

    Binding {
        target: audioVideoWall
        property: "videoSize"
        value: {
            var cols = audioVideoWall.numCols;
            var rows = audioVideoWall.numRows;
            var side = Math.min((callsRect.width - 20 * (cols - 1)) / cols,
                                (callsRect.height - 20 * (rows - 1)) / rows);
            return Math.floor(Math.max(80, Math.min(360, side)));
        }
    }

    // The screen another participant shares, large above the tile strip.
    SharedScreenView {
        id: sharedScreenRect
    }

    // The participants: a centred grid, or during a remote share one strip along the bottom.
    ParticipantsArea {
        id: callsRect
    }
    // ---- end participant area ----

    // ---- overlays (qover) ----
    // The invite drawer, in front of everything, the control bar included.
    InviteDrawer {
        id: inviteDrawer
        objectName: "inviteDrawer"
        z: 30
        width: Math.min(audioVideoWall.width, 600)
        height: audioVideoWall.height
        anchors.horizontalCenter: parent.horizontalCenter
        visible: __showingAddUserDialog
    }

    DeviceSelectionControls {
        objectName: "deviceSelectionControls"
        x: background.x + TovraStyle.zoom(20)
        y: TovraStyle.zoom(39)
        visible: tovraSettings.isAudioDeviceSelectionEnabled
    }

    // The bar's hover area stays in place while the bar hides during a remote share, so the
    // pointer at the top centre brings it back.
    MouseArea {
        id: callControlsRectMouseArea
        objectName: "callControlsRectMouseArea"
        z: 20
        y: TovraStyle.zoom(23)
        anchors.horizontalCenter: background.horizontalCenter
        width: callControlsRect.width
        height: callControlsRect.height
        hoverEnabled: true

        CallControlsRect {
            id: callControlsRect
            objectName: "callControlsRect"
            visible: !remoteSharingScreen || sharedScreenRect.pointerInside
                     || callControlsRectMouseArea.containsMouse
        }
    }

    Rectangle {
        id: addToCallButton
        objectName: "addToCallButton"
        y: TovraStyle.zoom(39)
        anchors.right: parent.right
        anchors.rightMargin: TovraStyle.zoom(62)
        width: 32
        height: 32
        radius: 4
        border.width: 1
        border.color: "#6c6c6c"
        color: addToCallButtonMA.containsMouse ? TovraStyle.tovraOrange : "#070707"

        StandardIcon {
            objectName: "addToCallIcon"
            anchors.centerIn: parent
            name: "callscreen_adduser"
            color: addToCallButtonMA.containsMouse ? TovraStyle.pureWhite : "#6c6c6c"
        }

        MouseArea {
            id: addToCallButtonMA
            objectName: "addToCallButtonMA"
            anchors.fill: parent
            hoverEnabled: true
            enabled: connected
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                console.log("VV_UI_BTN_ADD_TO_CALL");
                if (!connected)
                    return;
                if (!environmentMgr.canAddtoCall) {
                    audioVideoWall.showDisabledFeatureMessage();
                    return;
                }
                inviteDrawer.editor.init();
                __showingAddUserDialog = !__showingAddUserDialog;
                if (__showingAddUserDialog) {
                    console.log("VV_UI_DIAG_ADD_TO_CALL_SHOW");
                    inviteDrawer.editor.setFocus();
                }
            }
        }
    }

    OnHoldScreen {
        id: onHoldScreen
        objectName: "onHoldScreen"
        z: 10
        anchors.fill: parent
        visible: onHoldState === "on"
    }

    Text {
        id: networkNotification
        objectName: "networkNotification"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        anchors.left: parent.left
        anchors.leftMargin: 10
        text: qsTr("Network connection unstable!")
        color: TovraStyle.offlineRed
        font.family: fonts.osSemiBold.name
        font.bold: false
        font.pointSize: TovraStyle.fontSize(12)
        // Only 0 hides it: a count gone below 0 still shows.
        visible: __unstableStreamCount !== 0
    }

    Rectangle {
        id: divider
        objectName: "divider"
        width: audioVideoWall.width
        height: 1
        y: audioVideoWall.height - TovraStyle.zoom(130)
        color: "#6C6C6C"
        visible: remoteSharingScreen
    }

    Rectangle {
        id: timerBorder
        objectName: "timerBorder"
        width: TovraStyle.zoom(60)
        height: TovraStyle.zoom(22)
        radius: TovraStyle.zoom(12)
        anchors.horizontalCenter: background.horizontalCenter
        anchors.bottom: background.bottom
        anchors.bottomMargin: remoteSharingScreen ? TovraStyle.zoom(119) : TovraStyle.zoom(55)
        color: "#070707"
        border.width: 1.5
        border.color: "#6C6C6C"
        visible: connected

        Text {
            id: timerLabel
            objectName: "timerLabel"
            anchors.centerIn: parent
            text: "0:00"
            color: "#CDCDCD"
            font.family: fonts.osReg.name
            font.bold: true
            font.pixelSize: TovraStyle.fontSize(12)

            Timer {
                id: timer
                objectName: "timer"
                interval: 1000
                repeat: true
                running: false
                onTriggered: {
                    callDuration = callDuration + 1;
                    timerLabel.text = secondsToMMSS(callDuration);
                }
                onRunningChanged: {
                    console.log("Timer: running=" + running);
                    if (!running)
                        timerLabel.text = "0:00";
                }
            }
        }
    }

    Image {
        objectName: "betaBadge"
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 27
        source: "qrc:///images/TovraBetaFeatureLogo.png"
        visible: !remoteSharingScreen
    }

    InviteNotificationToast {
        id: inviteNotificationToast
        objectName: "inviteNotificationToast"
        anchors.centerIn: parent
    }

    ModalMessageBox {
        id: disabledFeatureMessageBox
        objectName: "disabledFeatureMessageBox"
        width: audioVideoWall.width
        height: audioVideoWall.height
        visible: false
        messageText: qsTr("This feature has been disabled, if you would like to enable it please contact your admin.")
    }
    // ---- end overlays ----

    // ---- screen selection (qbar) ----
    ScreenSelectionDialog {
        id: screenSelectionDialog
        objectName: "screenSelectionDialog"
    }
    // ---- end screen selection ----
}
