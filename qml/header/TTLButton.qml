import QtQuick 2.9
import "../style.js" as TovraStyle

// The expiry button of the header and the editor: a timer over the expiry's short form, and the
// expiry menu. Follows the open conversation's expiry unless followActiveConvo is off.
HeaderOptionButton {
    id: root

    property alias ttl: ttlPopUp.convoTTL
    property alias popupVisible: ttlPopUp.visible
    property alias popupAlignment: ttlPopUp.alignment
    property bool followActiveConvo: true
    readonly property int convoActTTL: followActiveConvo ? convoActivator.convoTTL : 0

    signal ttlEdited(int ttl)

    objectName: "ttlButton"
    menuOpen: ttlPopUp.visible
    iconSource: branding.hdrTtlBtnImgSrc
    iconColor: branding.hdrTtlBtnColor
    iconOnColor: branding.hdrTtlBtnOnColor
    textColor: branding.hdrTtlBtnTextColor
    textOnColor: branding.hdrTtlBtnOnTextColor
    bgColor: "transparent"
    bgOnColor: branding.hdrTtlBtnOnBgColor
    valueText: environmentMgr.getShortStringFromTTL(ttlPopUp.convoTTL)
    tipFollowsCalcX: true
    tipText: popupEnabled ? qsTr("Expiration time for new messages.")
                          : qsTr("Expiration time for new messages.\nOnly available to room moderators.")

    onConvoActTTLChanged: if (followActiveConvo) setTTL(convoActTTL)

    onActivated: {
        if (!popupEnabled)
            return;
        if (ttlPopUp.visible) {
            cancelTTL();
            return;
        }
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        var p = menuAnchor();
        showTTL(p.x, p.y);
    }

    PopupMenuTTL {
        id: ttlPopUp
        objectName: "ttlPopUp"
        visible: false
        z: 100
        // A press on the button toggles the menu itself, unless the button ignores the pointer.
        controller: root.mouseEnabled ? root : null
        onTtlEdited: root.ttlEdited(ttl)
    }

    Connections {
        target: root.followActiveConvo ? convoActivator : null
        ignoreUnknownSignals: true
        function onConvoTTLChanged() { ttlPopUp.resetValues(); }
    }

    function setTTL(ttl) {
        ttlPopUp.convoTTL = ttl;
        ttlPopUp.resetValues();
    }

    function showTTL(x, y) {
        ttlPopUp.setXandY(x, y - TovraStyle.zoom(popupYOffset));
        ttlPopUp.visible = true;
    }

    function cancelTTL() {
        ttlPopUp.visible = false;
    }
}
