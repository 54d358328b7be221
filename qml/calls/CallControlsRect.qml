import QtQuick 2.9
import "../style.js" as TovraStyle

// The call's control bar: camera, microphone, hang up, share and hold. It keeps no call state: the
// states, signals and functions it uses belong to the call window and are found by name through
// the scopes the bar is created in, so the window's bar and the floating one act alike.
Rectangle {
    id: controlsRoot

    // Compact form for the floating window: drag handles, no camera button.
    property bool mini: false
    // Whether a camera can be used (CameraPresence.qml: the system's or the call media's own); asked
    // once the call window shows (probing at start-up would load the multimedia back ends with the
    // hidden window), then followed as the media lists its devices. Tests of the bar alone set it.
    property bool __cameraPresent: cameraProbe.item !== null && cameraProbe.item.present

    Loader {
        id: cameraProbe
        objectName: "cameraProbe"
        active: audioVideoWall.visible === true
        source: "CameraPresence.qml"
    }

    color: "transparent"
    width: iconRow.width + TovraStyle.zoom(20)
    height: iconRow.height + TovraStyle.zoom(16)

    Row {
        id: iconRow
        objectName: "iconRow"
        anchors.centerIn: parent
        height: TovraStyle.zoom(46)
        spacing: TovraStyle.zoom(16)

        Rectangle {
            id: dragHandleLeft
            objectName: "dragHandleLeft"
            width: 10
            height: iconRow.height
            color: TovraStyle.darkerGray
            visible: controlsRoot.mini
        }

        CallScreenButton {
            id: videoButton
            objectName: "videoButton"
            visible: !controlsRoot.mini
            enabled: !audioVideoWall.sharingScreen && controlsRoot.__cameraPresent && audioVideoWall.onHoldState !== "on"
            isActive: audioVideoWall.videoState === "on" && !audioVideoWall.sharingScreen
            iconName: "callscreen_video_" + ((isActive || isHover) ? "on" : "off")
            onClicked: controlsRoot.__toggleCamera()
        }

        CallScreenButton {
            id: muteButton
            objectName: "muteButton"
            enabled: audioVideoWall.onHoldState !== "on"
            isActive: audioVideoWall.muteState === "on"
            iconName: "callscreen_mute_" + ((isActive || isHover) ? "on" : "off")
            onClicked: controlsRoot.__toggleMute()
        }

        CallScreenButton {
            id: endButton
            objectName: "endButton"
            iconName: "callscreen_end"
            color: isHover ? "#D0021B" : "#070707"
            iconColor: isHover ? "#F4F4F4" : "#D0021B"
            border.color: "#D0021B"
            onClicked: controlsRoot.__hangUp()
        }

        CallScreenButton {
            id: shareButton
            objectName: "shareButton"
            enabled: !audioVideoWall.remoteSharingScreen && audioVideoWall.onHoldState !== "on"
            isActive: audioVideoWall.sharingScreen
            forceHover: screenSelectionDialog.visible
            iconName: "callscreen_share_" + ((isActive || isHover) ? "on" : "off")
            onClicked: controlsRoot.__toggleShare()
        }

        CallScreenButton {
            id: holdCallButton
            objectName: "holdCallButton"
            visible: !audioVideoWall.sharingScreen
            enabled: audioVideoWall.connected
            isActive: audioVideoWall.onHoldState === "on"
            iconName: "ic-hold-on"
            onClicked: controlsRoot.__toggleHold()
        }

        Rectangle {
            id: dragHandleRight
            objectName: "dragHandleRight"
            width: 10
            height: iconRow.height
            color: TovraStyle.darkerGray
            visible: controlsRoot.mini
        }
    }

    function __toggleCamera() {
        if (audioVideoWall.sharingScreen || !__cameraPresent)
            return;
        if (!environmentMgr.canVideoCall) {
            audioVideoWall.showDisabledFeatureMessage();
            return;
        }
        audioVideoWall.videoState = audioVideoWall.videoState === "on" ? "off" : "on";
        if (audioVideoWall.videoState === "on") {
            console.log("VV_UI_BTN_CAMERA: ON");
            audioVideoWall.signalAddVideo();
        } else {
            console.log("VV_UI_BTN_CAMERA: OFF");
            audioVideoWall.signalDropVideo();
        }
    }

    function __toggleMute() {
        audioVideoWall.muteState = audioVideoWall.muteState === "on" ? "off" : "on";
        if (audioVideoWall.muteState === "on") {
            console.log("VV_UI_BTN_MUTE: ON");
            audioVideoWall.signalMuteAudio();
        } else {
            console.log("VV_UI_BTN_MUTE: OFF");
            audioVideoWall.signalUnmuteAudio();
        }
    }

    function __hangUp() {
        console.log("VV_UI_BTN_END_CALL");
        audioVideoWall.setScreenShareState(false);
        audioVideoWall.signalStopAudioVideoSession();
        audioVideoWall.closeCallWindow();
    }

    function __toggleShare() {
        if (!environmentMgr.canStartScreenShare) {
            audioVideoWall.showDisabledFeatureMessage();
            return;
        }
        if (audioVideoWall.remoteSharingScreen)
            return;
        console.log(audioVideoWall.sharingScreen ? "VV_UI_BTN_SCREEN_SHARE: OFF" : "VV_UI_BTN_SCREEN_SHARE: ON");
        if (!audioVideoWall.sharingScreen) {
            // Fresh thumbnails first; the chooser opens on them at the next turn of the loop.
            screenCaptureImageProvider.refresh();
            appCaptureImageProvider.refresh();
            Qt.callLater(screenSelectionDialog.open);
        } else {
            audioVideoWall.signalStopScreenShare();
        }
    }

    function __toggleHold() {
        audioVideoWall.onHoldState = audioVideoWall.onHoldState === "on" ? "off" : "on";
        console.log("HOLD BUTTON PRESSED: state=" + audioVideoWall.onHoldState + "!!!\b\b\b\b\b");
        if (audioVideoWall.onHoldState === "on") {
            console.log("VV_UI_BTN_HOLD: ON");
            audioVideoWall.signalHoldCall(true);
        } else {
            console.log("VV_UI_BTN_HOLD: OFF");
            audioVideoWall.videoState = "off";
            audioVideoWall.muteState = "off";
            audioVideoWall.signalHoldCall(false);
        }
    }
}
