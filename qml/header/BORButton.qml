import QtQuick 2.9
import "../style.js" as TovraStyle

// The burn-on-read button of the header and the editor: a flame over the time's short form, and
// the burn-on-read menu, rebuilt for the expiry each time it opens.
HeaderOptionButton {
    id: root

    property alias bor: borPopUp.convoBOR
    property alias popupVisible: borPopUp.visible
    property int ttl: 0
    property bool followActiveConvo: true
    readonly property int convoActBOR: followActiveConvo ? convoActivator.convoBOR : 0

    signal borEdited(int bor)

    objectName: "borButton"
    menuOpen: borPopUp.visible
    iconSource: branding.hdrBorBtnImgSrc
    iconColor: branding.hdrBorBtnColor
    iconOnColor: branding.hdrBorBtnOnColor
    textColor: branding.hdrBorBtnTextColor
    textOnColor: branding.hdrBorBtnOnTextColor
    bgColor: branding.hdrBorBtnBgColor
    bgOnColor: branding.hdrBorBtnOnBgColor
    valueText: environmentMgr.getShortStringFromTTL(borPopUp.convoBOR)
    tipFollowsCalcX: true
    tipCountsLip: false
    tipText: popupEnabled ? qsTr("Burn-on-read time for new messages")
                          : qsTr("Burn-on-read time for new messages.\nOnly available to room moderators.")

    onActivated: {
        if (!popupEnabled)
            return;
        if (borPopUp.visible) {
            cancelBOR();
            return;
        }
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        var p = menuAnchor();
        borPopUp.convoTTL = ttl;
        borPopUp.resetValues(ttl);
        showBOR(p.x, p.y);
    }

    PopupMenuBOR {
        id: borPopUp
        objectName: "borPopUp"
        visible: false
        z: 100
        convoTTL: root.ttl
        // A press on the button toggles the menu itself, unless the button ignores the pointer.
        controller: root.mouseEnabled ? root : null
        onBorEdited: root.borEdited(bor)
    }

    Connections {
        target: root.followActiveConvo ? convoActivator : null
        ignoreUnknownSignals: true
        function onConvoBORChanged() {
            borPopUp.convoBOR = root.convoActBOR;
            borPopUp.resetValues();
        }
    }

    function setBOR(bor, ttl) {
        borPopUp.convoBOR = bor;
        borPopUp.convoTTL = ttl;
        borPopUp.resetValues(ttl);
    }

    function showBOR(x, y) {
        borPopUp.setXandY(x, y - TovraStyle.zoom(popupYOffset));
        borPopUp.visible = true;
    }

    function cancelBOR() {
        borPopUp.visible = false;
    }
}
