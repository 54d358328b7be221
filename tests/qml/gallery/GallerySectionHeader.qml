import QtQuick 2.9
import "qrc:/header"

// The conversation header over a room, its four menus open, a tooltip, and the custom duration
// dialog.
Column {
    id: section
    spacing: 12
    width: 900

    property bool statesSet: false

    Text { text: "SearchHeader"; font.bold: true }

    Text { text: "A room, as its moderator"; font.family: fonts.osSemiBold.name; font.pointSize: 10; color: "#333" }
    Rectangle {
        width: 900
        height: 90
        color: branding.chatMsgAreaBgColor
        SearchHeader { id: header; x: 10; y: 10; width: 880; height: 70 }
    }

    Text { text: "Expiry, burn-on-read and notification menus; a tooltip"; font.family: fonts.osSemiBold.name;
           font.pointSize: 10; color: "#333" }
    Rectangle {
        width: 900
        height: 430
        color: branding.chatMsgAreaBgColor

        Rectangle {
            x: 10
            y: 10
            width: 880
            height: 70
            color: branding.hdrBgColor

            Row {
                x: 40
                spacing: 170
                TTLButton { id: ttlButton; followActiveConvo: false; height: 70 }
                BORButton { id: borButton; followActiveConvo: false; ttl: 86400; height: 70 }
                NotifyButton { id: notifyButton; isSecureRoom: true; height: 70 }
                TTLButton { id: tipButton; followActiveConvo: false; popupEnabled: false; height: 70 }
            }
        }
    }

    Text { text: "Room action menu, and the custom duration dialog"; font.family: fonts.osSemiBold.name;
           font.pointSize: 10; color: "#333" }
    Row {
        spacing: 20
        Rectangle {
            width: 300
            height: 360
            color: branding.chatMsgAreaBgColor
            Item {
                x: 150
                y: 20
                PopupMenuRoomAction {
                    id: roomMenu
                    isSecureRoom: true
                    isEdit: true
                    isMaster: true
                }
            }
        }
        Item {
            width: 520
            height: 360
            ModalCustomTimeSelection { id: dialog; anchors.fill: parent; visible: false }
        }
    }

    Timer {
        interval: 50
        running: true
        onTriggered: {
            convoActivator.isSecureRoom = true;
            convoActivator.convoIsMaster = true;
            convoActivator.convoUsers = ["anna", "bert", "carla", "dev"];
            convoActivator.convoMasters = ["me", "anna"];
            convoActivator.convoTitle = "Launch planning <b>team</b>";
            convoActivator.convoPurpose = "Dates, owners and open questions for the spring launch";
            convoActivator.convoNotifyMe = true;
            convoActivator.openConvo("gallery-room", "synced", 172800, 60);

            ttlButton.setTTL(172800);
            ttlButton.showTTL(ttlButton.width / 2, ttlButton.height);
            borButton.setBOR(60, 86400);
            borButton.showBOR(borButton.width / 2, borButton.height);
            notifyButton.setNotifyMe(true);
            notifyButton.showNotify(notifyButton.width / 2, notifyButton.height);
            tipButton.setTTL(3600);
            tipButton.tip.delay = 0;
            tipButton.tip.timeout = -1;
            tipButton.hoverState = true;
            roomMenu.resetValues(true, true);
            roomMenu.visible = true;

            dialog.startingValue = 172800;
            dialog.minValue = 1;
            dialog.maxValue = 2592000;
            dialog.titleText = "CUSTOM EXPIRATION TIME";
            dialog.callback = function () {};
            dialog.show();
            section.statesSet = true;
        }
    }
}
