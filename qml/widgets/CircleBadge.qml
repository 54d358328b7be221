import QtQuick 2.9
import QtQuick.Controls 2.1 as QQC2
import QtQuick.Window 2.2
import QtGraphicalEffects 1.0
import com.tovra.interfaces 1.0
import "../style.js" as TovraStyle

// Round avatar of a user: picture or initials, network ring, verification dot.
Rectangle {
    id: root

    property string userId: ""
    property string badgeColor: "transparent"
    property bool editEnabled: false
    property alias clickable: mouseArea.enabled
    property alias containsMouse: mouseArea.containsMouse
    property string __initials: ""
    property real __divisor: 2.3
    property var __user: directoryModel.findItem(userId)

    // True while the picture (not the initials) is shown.
    readonly property bool __hasPicture: String(Qt.resolvedUrl(badgeImage.source)) !== ""

    width: TovraStyle.zoom(20)
    height: width
    color: badgeColor
    radius: width / 2
    border.width: width >= 100 ? 3 : (width >= 30 ? 2 : 1)
    border.color: {
        if (__hasPicture)
            return "transparent";
        if (!__user)
            return TovraStyle.lighterGray;
        if (isSelfUser())
            return TovraStyle.lighterGray;
        if (__user.inNetwork || tovraSettings.isMessenger)
            return TovraStyle.lighterGray;
        return TovraStyle.offlineRed;
    }

    onUserIdChanged: refreshInitials()
    Component.onCompleted: refreshInitials()

    // The picture, hidden: the mask below draws it round. The software scene graph runs no
    // shader effect, so there the picture draws itself.
    readonly property bool __masked: root.GraphicsInfo.api !== GraphicsInfo.Software

    Image {
        id: badgeImage
        objectName: "badgeImage"
        anchors.fill: parent
        visible: root.__hasPicture && !root.__masked
        smooth: true
        source: root.__user ? root.__user.profilePic
                            : (root.userId === "all" ? "qrc:/images/contacts_all_black.png" : "")
    }

    // Made only for a picture: most badges show initials, and the mask is several items.
    Loader {
        id: maskedBadgeImage
        objectName: "maskedBadgeImage"
        anchors.fill: parent
        visible: root.__hasPicture
        active: root.__hasPicture && root.__masked
        sourceComponent: OpacityMask {
            source: badgeImage
            maskSource: mask

            Rectangle {
                id: mask
                anchors.fill: parent
                visible: false
                color: "black"
                radius: root.height / 2
                clip: true
            }
        }
    }

    Text {
        id: badgeLabel
        objectName: "badgeLabel"
        anchors.centerIn: parent
        text: root.__initials
        textFormat: Text.PlainText
        color: TovraStyle.lighterGray
        font.family: fonts.brownReg.name
        font.pointSize: {
            var w = root.width;
            if (w < 25)
                return TovraStyle.fontSize(w / 2);
            if (w < 60)
                return TovraStyle.fontSize(w / 2.6);
            return TovraStyle.fontSize(w / root.__divisor);
        }
        visible: !maskedBadgeImage.visible
    }

    Rectangle {
        id: verificationDot
        objectName: "verificationDot"
        width: root.width * 15 / 70
        height: width
        radius: width / 2
        anchors.right: root.right
        anchors.bottom: root.bottom
        anchors.rightMargin: root.width * 4 / 70
        anchors.bottomMargin: root.width * 4 / 70
        color: {
            var user = root.__user;
            if (!user)
                return "transparent";
            var mode = environmentMgr.verificationMode;
            if (mode === EnvironmentMgr.VerificationNone && user.verificationStatus !== "failed")
                return "transparent";
            if (root.isSelfUser())
                return "transparent";
            if (user.verificationStatus === "verified")
                return "transparent";
            if (user.verificationStatus === "failed")
                return TovraStyle.offlineRed;
            return mode === EnvironmentMgr.VerificationRequired ? TovraStyle.offlineRed
                                                                 : TovraStyle.connectingYellow;
        }
    }

    Image {
        id: editPencil
        objectName: "editPencil"
        width: TovraStyle.zoom(15)
        height: TovraStyle.zoom(15)
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.rightMargin: TovraStyle.zoom(-5)
        source: "qrc:/images/icon_editpencil_active.png"
        visible: root.editEnabled && mouseArea.containsMouse
    }

    MouseArea {
        id: mouseArea
        objectName: "mouseArea"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: root.__handleClick()
    }

    // Only an editable badge has the tip; the others (every message row's) skip the popup.
    Loader {
        anchors.fill: parent
        active: root.editEnabled
        sourceComponent: Item {
            QQC2.ToolTip {
                id: editAvatarTip
                objectName: "editAvatarTip"
                text: qsTr("Edit your avatar")
                visible: root.editEnabled && mouseArea.containsMouse
                delay: 500
                timeout: 3000
                contentItem: Text {
                    text: editAvatarTip.text
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(12)
                    color: TovraStyle.darkerGray
                }
                background: Rectangle {
                    border.color: TovraStyle.darkerGray
                    radius: 5
                }
            }
        }
    }

    function isSelfUser() {
        return root.userId === tovraDashboardData.myUserId;
    }

    function refreshInitials() {
        var name = directoryModel.getDisplayNameFromUserId(userId);
        updateInitials(name ? name : userId);
    }

    function updateInitials(name) {
        var initials = "";
        if (name) {
            var parts = String(name).split(" ");
            var picked;
            if (parts.length === 1)
                picked = [parts[0]];
            else if (parts.length === 2)
                picked = [parts[0], parts[1]];
            else if (parts.length === 3)
                picked = [parts[0], parts[2]];
            else
                picked = [parts[0]];
            for (var i = 0; i < picked.length; ++i)
                initials += picked[i].charAt(0);
            initials = initials.toUpperCase();
        }
        __initials = initials;
        __divisor = __initials.length === 1 ? 1.5 : 2.3;
    }

    function __handleClick() {
        var me = tovraDashboardData.myUserId;
        if (userId !== "" && userId !== me)
            tovraWindow.contactSettings.open(userId);
        else if (editEnabled && userId !== "" && userId === me)
            tovraWindow.changeSelfProfilePic();
    }
}
