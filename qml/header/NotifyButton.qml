import QtQuick 2.9
import "../style.js" as TovraStyle

// The notification button of the header and the editor: a bell over All or Me, and its menu.
// Its users load the choice; it does not follow the open conversation itself.
HeaderOptionButton {
    id: root

    property bool isSecureRoom: false
    property alias popupVisible: notifyPopUp.visible
    property alias notifyMe: notifyPopUp.convoNotifyMe

    signal notifyMeEdited(bool notifyMe)

    objectName: "notifyMeButton"
    menuOpen: notifyPopUp.visible
    iconSource: branding.hdrNotifyBtnImgSrc
    iconColor: branding.hdrNotifyBtnColor
    iconOnColor: branding.hdrNotifyBtnOnColor
    textColor: branding.hdrNotifyBtnTextColor
    textOnColor: branding.hdrNotifyBtnOnTextColor
    bgColor: "transparent"
    bgOnColor: branding.hdrNotifyBtnOnBgColor
    valueText: notifyPopUp.convoNotifyMe ? qsTr("Me") : qsTr("All")
    tipText: isSecureRoom ? qsTr("Modify Notifications for this Room")
                          : qsTr("Modify Notifications for this Conversation")

    onActivated: {
        if (notifyPopUp.visible) {
            cancelNotify();
            return;
        }
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        var p = menuAnchor();
        showNotify(p.x, p.y);
    }

    PopupMenuNotify {
        id: notifyPopUp
        objectName: "notifyPopUp"
        visible: false
        z: 100
        // A press on the button toggles the menu itself, unless the button ignores the pointer.
        controller: root.mouseEnabled ? root : null
        onNotifyMeEdited: root.notifyMeEdited(notifyMe)
    }

    function setNotifyMe(notifyMe) {
        notifyPopUp.convoNotifyMe = notifyMe;
        notifyPopUp.resetValues();
    }

    function showNotify(x, y) {
        notifyPopUp.setXandY(x - notifyPopUp.width / 2, y - TovraStyle.zoom(popupYOffset));
        notifyPopUp.visible = true;
    }

    function cancelNotify() {
        notifyPopUp.visible = false;
    }
}
