import QtQuick 2.9
import "qrc:/window"
import "qrc:/widgets"
import "qrc:/style.js" as TovraStyle

// The main view's own pieces: the user badge at the top of the left column with its menu open,
// the landing page, and the divider under a header.
Column {
    spacing: 12
    width: 700

    readonly property bool statesSet: true

    component Caption: Text { font.family: fonts.osSemiBold.name; font.pointSize: 10; color: "#333" }

    Component.onCompleted: {
        tovraDashboardData.myFirstName = "Morgan";
        tovraDashboardData.myLastName = "Example";
        tovraDashboardData.joinedNetworkName = "Example Network";
        userMenu.labels = ["Contacts", "ID Connections", "Device Management", "Reset Device",
                           "Terminate Account", "Change Password", "Login Settings", "Message Settings",
                           "Blocked Users", "Support", "Privacy Policy", "Tovra Zendra", "Log Out", "Quit"];
        userMenu.sigs = userMenu.labels;
        userMenu.init();
        userMenu.showMenu();
    }

    Caption { text: "UserBadge over the left column: menu closed / open where the arrow places it" }
    Row {
        spacing: 20

        Rectangle {
            width: TovraStyle.zoom(320)
            height: 420
            color: branding.snListAreaBgColor

            UserBadge {
                anchors.left: parent.left
                anchors.right: parent.right
            }
        }

        Rectangle {
            id: leftColumn
            width: TovraStyle.zoom(320)
            height: 420
            color: branding.snListAreaBgColor

            UserBadge {
                id: badge
                anchors.left: parent.left
                anchors.right: parent.right
            }

            // Where the window opens it: 5 left of the arrow, 5 below it.
            StandardMenu {
                id: userMenu
                x: badge.width - TovraStyle.zoom(15) - badge.menuArrow.width - 5
                y: (badge.height + badge.menuArrow.height) / 2 + 5
            }
        }
    }

    Caption { text: "LandingPage (company edition text)" }
    LandingPage {
        width: 700
        height: 420
    }

    Caption { text: "DividerHeader under a white header" }
    Rectangle {
        width: 320
        height: 60
        color: "white"
        Rectangle { id: fakeHeader; width: parent.width; height: 40; color: "white" }
        Item {
            anchors.top: fakeHeader.bottom
            width: parent.width
            DividerHeader {}
        }
    }
}
