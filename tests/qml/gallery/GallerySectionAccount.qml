import QtQuick 2.15
import "qrc:/account"

// The account drawers open over a main view as the window places them: right of the
// conversation column, as wide as the window minus that column minus 50, the column dimmed.
Column {
    id: section
    spacing: 12

    readonly property bool statesSet: changePw.x === 0 && terminate.panel.x === 0 && leave.panel.x === 0
                                      && ids.panel.x === 0 && ids.connectionModel.count === 3

    component Caption: Text { font.family: fonts.osSemiBold.name; font.pointSize: 10; color: "#333" }

    // A main view at 1020 × 675: the conversation column and a conversation beside it.
    component Backdrop: Rectangle {
        id: backdrop
        default property alias drawerSlot: slot.data
        width: 1020
        height: 675
        clip: true
        color: "#F4F4F4"

        Rectangle {
            id: column
            width: 320
            height: parent.height
            color: branding.snListAreaBgColor
            Column {
                x: 20
                y: 90
                spacing: 26
                Repeater {
                    model: ["Morgan Example", "Design review", "Alex Sample", "Support"]
                    Text { text: modelData; color: branding.snListTextColor || "#FFFFFF"; font.pixelSize: 15 }
                }
            }
            // The window's left overlay while a drawer is open.
            Rectangle { anchors.fill: parent; color: "#333"; opacity: 0.5 }
        }
        Column {
            x: column.width + 40
            y: 160
            spacing: 10
            Repeater {
                model: ["Morgan: lunch at noon?", "Alex: the slides are in the room", "You: on my way"]
                Text { text: modelData; color: "#3B3B3B"; font.pixelSize: 16 }
            }
        }
        // The window's right overlay.
        Rectangle {
            anchors.right: parent.right
            width: parent.width - column.width
            height: parent.height
            color: "#CCCCCC"
            opacity: 0.3
        }
        Item {
            id: slot
            x: column.width
            width: parent.width - column.width - 50
            height: parent.height
        }
    }

    Component.onCompleted: {
        changePw.openDrawer();
        terminate.openDrawer();
        leave.openDrawer();
        ids.openDrawer();
    }

    Caption { text: "Change Password (one field typed, re-entered to match)" }
    Backdrop {
        ChangePassword {
            id: changePw
            onDrawerOpened: Qt.callLater(function () {
                findField(changePw, "inputOldPassword").text = "current1";
                findField(changePw, "inputPasswordChange").text = "NewPassword1";
                findField(changePw, "inputPasswordChange2").text = "NewPassword1";
            })
        }
    }

    Caption { text: "Terminate account" }
    Backdrop {
        TerminateAccount { id: terminate; width: parent.width; height: parent.height }
    }

    Caption { text: "Leave Network (password typed)" }
    Backdrop {
        LeaveNetwork {
            id: leave
            width: parent.width
            height: parent.height
            onOpenStarted: Qt.callLater(function () { leave.inputPassword.text = "secret12"; })
        }
    }

    Caption { text: "ID Connections (one confirmed, two awaiting confirmation)" }
    Backdrop {
        IDConnections {
            id: ids
            width: parent.width
            height: parent.height
            // As the server would answer the opening's request: one confirmed, two awaiting codes.
            onOpenStarted: Qt.callLater(function () {
                ids.addIDConnectionReponse("+15550142", true);
                ids.addIDConnectionReponse("+442079460958", false);
                ids.addIDConnectionReponse("+4915123456789", false);
            })
        }
    }

    function findField(item, name) {
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i];
            if (child.objectName === name)
                return child;
            var found = findField(child, name);
            if (found)
                return found;
        }
        return null;
    }
}
