import QtQuick 2.9
import "../style.js" as TovraStyle

// The slide-in frame both invitation panels share: the black page with its title, a line under
// it, the close mark and the drawer animations; the panel's fields go into the content area.
Rectangle {
    id: root

    property string subtitle: ""
    readonly property alias pageState: invitesPage.state
    readonly property alias page: invitesPage
    default property alias content: lvMembersContainer.data

    // The closing animation has ended and the panel is hidden.
    signal closeFinished()

    width: 700
    height: parent ? parent.height : 0
    color: "transparent"
    border.width: 0

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        propagateComposedEvents: true
        onWheel: wheel.accepted = true
    }

    Rectangle {
        id: invitesPage
        objectName: "invitesPage"
        width: root.width
        height: root.height
        anchors.top: root.top
        anchors.topMargin: 0
        x: 0
        color: TovraStyle.pureBlack
        radius: 0
        border.width: 0
        state: "drawer_close"

        states: [
            State { name: "drawer_close"; PropertyChanges { target: invitesPage; visible: true } },
            State { name: "drawer_open"; PropertyChanges { target: invitesPage; visible: true } }
        ]

        // A state change stops the other animation; x goes on from where the page is.
        onStateChanged: {
            if (state == "drawer_open") {
                closeDrawerAnimation.stop();
                openDrawerAnimation.restart();
            } else {
                openDrawerAnimation.stop();
                closeDrawerAnimation.restart();
            }
        }
        // Made closed: the closing slide runs once, unless the panel was opened meanwhile.
        Component.onCompleted: {
            if (state == "drawer_close")
                closeDrawerAnimation.start();
        }

        SequentialAnimation {
            id: closeDrawerAnimation
            ParallelAnimation {
                NumberAnimation {
                    target: invitesPage; property: "x"; to: TovraStyle.zoom(-365)
                    duration: 300; easing.type: Easing.InOutCubic
                }
                NumberAnimation {
                    target: invitesPage; property: "opacity"; from: 1; to: 0
                    duration: 300; easing.type: Easing.InOutCubic
                }
            }
            ScriptAction {
                script: {
                    root.visible = false;
                    root.closeFinished();
                }
            }
        }

        SequentialAnimation {
            id: openDrawerAnimation
            ScriptAction {
                script: {
                    root.visible = true;
                    drawerTitle.forceActiveFocus();
                }
            }
            ParallelAnimation {
                NumberAnimation {
                    target: invitesPage; property: "x"; to: 0
                    duration: 300; easing.type: Easing.InOutCubic
                }
                NumberAnimation {
                    target: invitesPage; property: "opacity"; from: 0; to: 1
                    duration: 300; easing.type: Easing.InOutCubic
                }
            }
        }

        Text {
            id: drawerTitle
            objectName: "drawerTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 40
            color: TovraStyle.pureWhite
            font.family: fonts.brownReg.name
            font.pointSize: TovraStyle.fontSize(22)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: qsTr("Add a Contact")
        }

        Text {
            id: findLbl
            objectName: "findLbl"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 100
            color: "#cccccc"
            font.family: fonts.osLt.name
            font.weight: Font.Light
            font.pointSize: TovraStyle.fontSize(16)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            text: root.subtitle
        }

        Image {
            id: closeDrawerIcon
            objectName: "closeDrawerIcon"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.top: parent.top
            anchors.topMargin: 20
            source: "qrc:///images/icon_close_large_white.png"

            MouseArea {
                objectName: "closeDrawerArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                hoverEnabled: true
                onPressed: root.closeDrawer()
            }
        }

        Rectangle {
            id: lvMembersContainer
            objectName: "lvMembersContainer"
            x: 0
            width: parent.width
            anchors.top: parent.top
            anchors.topMargin: 180
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 0
            color: "transparent"
            radius: 0
            border.width: 0
        }
    }

    function openDrawer() {
        root.visible = true;
        if (invitesPage.state != "drawer_open")
            invitesPage.state = "drawer_open";
        tovraWindow.rightSideOverlay.visible = true;
        tovraWindow.leftSideOverlay.visible = true;
        tovraWindow.dragDropArea.setBlocker("invitescreen");
    }

    function closeDrawer() {
        if (invitesPage.state != "drawer_close")
            invitesPage.state = "drawer_close";
        tovraWindow.rightSideOverlay.visible = false;
        tovraWindow.leftSideOverlay.visible = false;
        tovraWindow.dragDropArea.clearBlocker("invitescreen");
    }
}
