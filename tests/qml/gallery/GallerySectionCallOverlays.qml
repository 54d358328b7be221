import QtQuick 2.9
import QtQuick.Window 2.3
import TovraTest 1.0
import "qrc:/calls"
import "qrc:/window"
import "qrc:/header"
import "qrc:/style.js" as TovraStyle

// The call window's overlays in the real call window (a window of its own, pictured here): the
// invitation toast with the timer and the unstable-network notice, the on-hold cover, the invite
// drawer. Then the incoming-call banner ringing over the top of the main window.
Column {
    id: section
    spacing: 12
    width: 920

    property bool statesSet: false

    component Caption: Text { font.family: fonts.osSemiBold.name; font.pointSize: 10; color: "#333" }

    property var wall: null
    // Each state the call window is set to, pictured in turn.
    property var shots: [
        { caption: "Connected 1:05, an invitation toast, an unstable stream",
          apply: function (w) {
              w.connected = true;
              w.callDuration = 64;
              w.networkUnstable(true);
              findTimer(w).triggered();
              w.showInviteNotificationToast("Morgan Example", ["Anna Berg", "Bruno Costa"]);
              // Held, so that the picture is taken before it fades.
              findToast(w).toastTimer.stop();
          } },
        { caption: "On hold",
          apply: function (w) { w.onHoldState = "on"; } },
        { caption: "Invite drawer (add-to-call)",
          apply: function (w) {
              w.onHoldState = "off";
              w.__showingAddUserDialog = true;
              var editor = findIn(w.contentItem, "inviteDrawer").editor;
              editor.userDirectoryModel.sourceModel = People.directoryModel;
              editor.convoMembersModel.addMember("dmitri", People.hashOf("dmitri"), false);
              editor.dirty = true;
          } },
    ]
    property int __shot: 0

    function findIn(item, name) {
        if (item.objectName === name)
            return item;
        for (var i = 0; i < item.children.length; ++i) {
            var found = findIn(item.children[i], name);
            if (found)
                return found;
        }
        return null;
    }
    function findTimer(w) {
        var label = findIn(w.contentItem, "timerLabel");
        for (var i = 0; i < label.resources.length; ++i) {
            if (label.resources[i].objectName === "timer")
                return label.resources[i];
        }
        return null;
    }
    function findToast(w) { return findIn(w.contentItem, "inviteNotificationToast"); }

    Component.onCompleted: {
        var component = Qt.createComponent("qrc:/qml/CallGrid.qml");
        if (component.status !== Component.Ready) {
            console.warn("call window: " + component.errorString());
            return;
        }
        tovraDashboardData.myUserId = People.myUserId;
        wall = component.createObject(section);
        wall.visible = true;
        incomingCallHelper.userId = "anna";
        incomingCallHelper.callStatusMsg = "Incoming Call";
        incomingCallHelper.callSubStatusMsg = "From Anna Berg \u2013 Design Review <Q3>";
        incomingCallHelper.callRinging = true;
        // After the theme switch of `--theme dark`, and with the window on screen.
        nextShot.start();
    }

    Timer {
        id: nextShot
        interval: 300
        onTriggered: {
            var shot = section.shots[section.__shot];
            shot.apply(section.wall);
            grabLater.start();
        }
    }

    Timer {
        id: grabLater
        interval: 300
        onTriggered: {
            var index = section.__shot;
            pictures.itemAt(index).source = WindowPicture.grab(section.wall);
            section.__shot = index + 1;
            if (section.__shot < section.shots.length)
                nextShot.start();
            else
                section.statesSet = banner.y === 0;
        }
    }

    Text { text: "Call window overlays"; font.bold: true; font.pixelSize: 16 }

    Flow {
        width: section.width
        spacing: 16

        Repeater {
            id: pictures
            model: section.shots.length
            Column {
                spacing: 4
                property alias source: picture.source
                Caption { text: section.shots[index].caption }
                Image {
                    id: picture
                    width: 450
                    height: 325
                    fillMode: Image.PreserveAspectFit
                }
            }
        }
    }

    Caption { text: "Incoming-call banner over the top of the main window (ringing; room title with markup)" }
    Row {
        Rectangle {
            width: TovraStyle.zoom(320) - 220
            height: 160
            color: branding.snListAreaBgColor
        }
        Rectangle {
            width: 820
            height: 160
            color: branding.chatMsgAreaBgColor
            clip: true

            SearchHeader { id: header; width: parent.width; height: 70 }

            Item {
                anchors.top: header.top
                anchors.left: header.left
                width: header.width

                CallStatusPopDown {
                    id: banner
                    width: parent.width
                    onYChanged: {
                        if (y === 0 && section.__shot >= section.shots.length)
                            section.statesSet = true;
                    }
                }
            }
        }
    }
}
