import QtQuick 2.9
import KaloVideoWindow 1.0
import "../style.js" as TovraStyle

// One square tile of the call window: a participant's video, or their profile picture or initials
// while they send none, with the on-hold mark, the "SHARING" card, the speaker outline and the
// name plate. Its stream id chooses the role: ":preview" (own camera), ":activeSpeaker" (the large
// shared-screen view), ":otherCallUserBadge" (the person being called) or a participant's stream.
// Reads the call window root `audioVideoWall`, its `fonts` and `directoryModel` by name.
MouseArea {
    id: root

    property string name: videoRect.name
    property bool avatarViewMode: true
    property bool screenShareViewMode: false
    property alias mirrored: videoRect.mirrored
    property alias streamId: videoRect.streamId
    property alias userId: videoRect.userId
    property string __initials: ""
    // An empty id matches nobody: a tile without a user is neither outlined nor marked as sharing.
    property bool __isActiveSpeaker: userId !== "" && userId === audioVideoWall.__activeSpeakerId
    property bool __isScreenSharer: !screenShareViewMode && userId !== ""
                                    && userId === audioVideoWall.__screenSharerId
    property bool __remoteSharingScreen: audioVideoWall.remoteSharingScreen

    readonly property bool __isPreview: streamId === ":preview"

    width: audioVideoWall.videoSize
    height: audioVideoWall.videoSize
    implicitWidth: videoRect.implicitWidth
    implicitHeight: videoRect.implicitHeight
    hoverEnabled: true
    antialiasing: true

    onUserIdChanged: {
        var displayName = directoryModel.getDisplayNameFromUserId(userId);
        updateInitials(displayName ? displayName : userId);
        badgeImage.__user = userId ? directoryModel.findItem(userId) : null;
    }

    Rectangle {
        id: initialsInSquare
        objectName: "initialsInSquare"
        anchors.fill: parent
        visible: root.avatarViewMode && String(badgeImage.source) === ""
        color: root.__isActiveSpeaker ? "#242424"
                                      : (root.__isPreview && root.__remoteSharingScreen ? "#3B3B3B"
                                                                                       : "transparent")
        border.color: "#3B3B3B"
        border.width: root.__remoteSharingScreen ? 1 : 2

        Text {
            id: initials
            objectName: "initials"
            anchors.centerIn: parent
            text: root.__isPreview ? (root.__remoteSharingScreen ? qsTr("You") : qsTr("YOU"))
                                   : root.__initials
            textFormat: Text.PlainText
            color: "#9A9A9A"
            font.pixelSize: Math.max(1, root.height / 3)
            font.family: fonts.osReg.name
        }
    }

    KaloVideoWindow {
        id: videoRect
        objectName: "videoRect"
        anchors.fill: parent
        visible: !root.avatarViewMode

        // The calls client invokes these by name on the registered item when video stops or starts.
        function showAvatar() {
            root.avatarViewMode = true;
        }

        function hideAvatar() {
            root.avatarViewMode = false;
        }

        onRemoveCallItem: {
            console.log("onRemoveCallItem");
            if (root.streamId != ":preview") {
                console.log("VV_UI_SOUND_END_CALL");
                audioVideoWall.callEndSound.play();
            }
            root.destroy();
        }
    }

    Image {
        id: badgeImage
        objectName: "badgeImage"

        property var __user: null

        anchors.fill: parent
        smooth: true
        source: __user ? __user.profilePic : ""
        visible: root.avatarViewMode && String(source) !== ""
    }

    Image {
        id: onHoldIcon
        objectName: "onHoldIcon"
        anchors.centerIn: parent
        width: Math.max(root.width / 3, 55)
        height: width
        mipmap: true
        source: "qrc:/images/ic-call-onhold.png"
        visible: videoRect.onHold
    }

    Rectangle {
        id: sharingIndicator
        objectName: "sharingIndicator"
        anchors.fill: parent
        color: TovraStyle.tovraOrange
        visible: root.__isScreenSharer

        Text {
            id: sharingLabel
            objectName: "sharingLabel"
            anchors.centerIn: parent
            text: qsTr("SHARING")
            color: "#F4F4F4"
            font.bold: true
            font.pixelSize: TovraStyle.zoom(12)
            font.family: fonts.osReg.name
        }
    }

    Rectangle {
        id: activeSpeakerHighlight
        objectName: "activeSpeakerHighlight"
        anchors.fill: parent
        color: "transparent"
        border.color: root.__isActiveSpeaker ? TovraStyle.tovraOrange : "#3B3B3B"
        border.width: root.__remoteSharingScreen ? 1 : 2
        visible: root.streamId !== ":activeSpeaker"
    }

    Rectangle {
        id: textShadow
        objectName: "textShadow"
        z: 1
        height: TovraStyle.zoom(22)
        width: videoRectName.width + TovraStyle.zoom(36)
        anchors.horizontalCenter: parent.horizontalCenter
        // During a remote share the tiles form a strip and the plate hangs just below the tile.
        y: root.__remoteSharingScreen ? root.height : root.height - height - TovraStyle.zoom(14)
        color: "#070707"
        opacity: 0.8
        radius: TovraStyle.zoom(12)
        visible: videoRectName.visible
    }

    Text {
        id: videoRectName
        objectName: "videoRectName"
        z: 2
        anchors.centerIn: textShadow
        text: root.__isPreview ? qsTr("You") : (root.name !== "" ? root.name : videoRect.userId)
        // Names come from other people: never markup.
        textFormat: Text.PlainText
        color: "#9A9A9A"
        font.bold: true
        font.pixelSize: TovraStyle.fontSize(12)
        font.family: fonts.osReg.name
        visible: text !== "" && !root.screenShareViewMode
                 && !(root.__isPreview && initialsInSquare.visible)
                 && (!root.__remoteSharingScreen || root.containsMouse || root.__isScreenSharer)
    }

    function registerVideoWindow() {
        videoRect.registerVideoWindow();
    }

    function updateInitials(name) {
        if (!name) {
            __initials = "";
            return;
        }
        var parts = String(name).split(" ");
        var result = parts[0].length > 0 ? __firstCharacter(parts[0]) : "?";
        if (parts.length > 1)
            result += __firstCharacter(parts[parts.length - 1]);
        __initials = result;
    }

    // A whole code point, so that a name beginning with a character outside the basic plane keeps
    // it rather than half of it.
    function __firstCharacter(part) {
        if (part.length === 0)
            return "";
        return String.fromCodePoint(part.codePointAt(0)).toUpperCase();
    }
}
