import QtQuick 2.9
import "../widgets"
import "../style.js" as TovraStyle

// The black frame that the hand-built drawers share: it slides in from the left while fading in,
// dims the rest of the window while open and swallows every mouse event over its area.
// A member puts its items into the panel (after the title and the close icon), declares its own
// reset() when it has something to clear, and sets the properties below where it differs.
Rectangle {
    id: root

    // The title and the item given the focus when the slide-in starts (none: no item).
    property string title: ""
    property Item focusItem: null
    property real titleTopMargin: TovraStyle.zoom(30)
    property real closeIconMargin: TovraStyle.zoom(20)
    // A member that blocks file drops while open (under this name) shows and hides the overlays
    // in its calls instead of its animations, and is not reset by them.
    property string dropBlocker: ""

    readonly property alias panel: panel
    readonly property alias drawerTitle: titleText
    readonly property bool opening: openAnimation.running
    readonly property bool closing: closeDrawerAnimation.running
    default property alias content: panel.data

    // The first step of the slide-in; the identity screen reloads its list and takes the focus.
    signal openStarted()

    width: 700
    height: 1000
    color: "transparent"
    border.width: 0
    visible: true

    // Nothing that the drawer covers receives mouse input, whichever button.
    InputCatcher {}

    Rectangle {
        id: panel
        objectName: "panel"
        width: root.width
        height: root.height
        color: TovraStyle.pureBlack
        radius: 0
        anchors.top: root.top
        anchors.topMargin: 0
        border.width: 0
        visible: true
        // Starting closed runs the close animation once: the drawer is created hidden.
        state: "drawer_close"

        states: [
            State { name: "drawer_close"; PropertyChanges { target: panel; visible: true } },
            State { name: "drawer_open"; PropertyChanges { target: panel; visible: true } }
        ]

        SequentialAnimation {
            id: closeDrawerAnimation
            running: panel.state === "drawer_close"
            ParallelAnimation {
                NumberAnimation {
                    target: panel; property: "x"; to: TovraStyle.zoom(-365)
                    easing.type: Easing.InOutCubic; duration: 300
                }
                NumberAnimation {
                    target: panel; property: "opacity"; from: 1; to: 0
                    easing.type: Easing.InOutCubic; duration: 300
                }
                ScriptAction {
                    script: {
                        if (root.dropBlocker === "") {
                            tovraWindow.rightSideOverlay.visible = false;
                            tovraWindow.leftSideOverlay.visible = false;
                        }
                    }
                }
            }
            ScriptAction { script: root.visible = false }
        }

        SequentialAnimation {
            id: openAnimation
            running: panel.state === "drawer_open"
            ScriptAction {
                script: {
                    root.visible = true;
                    root.openStarted();
                    if (root.focusItem)
                        root.focusItem.forceActiveFocus();
                    if (root.dropBlocker === "") {
                        tovraWindow.rightSideOverlay.visible = true;
                        tovraWindow.leftSideOverlay.visible = true;
                    }
                }
            }
            ParallelAnimation {
                NumberAnimation {
                    target: panel; property: "x"; to: 0
                    easing.type: Easing.InOutCubic; duration: 300
                }
                NumberAnimation {
                    target: panel; property: "opacity"; from: 0; to: 1
                    easing.type: Easing.InOutCubic; duration: 300
                }
            }
        }

        Text {
            id: titleText
            objectName: "drawerTitle"
            text: root.title
            anchors.horizontalCenter: panel.horizontalCenter
            anchors.top: panel.top
            anchors.topMargin: root.titleTopMargin
            color: TovraStyle.pureWhite
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            font.pointSize: TovraStyle.fontSize(22)
            font.family: fonts.brownReg.name
        }

        Image {
            id: closeDrawerIcon
            objectName: "closeDrawerIcon"
            source: "qrc:///images/icon_close_large_white.png"
            anchors.right: panel.right
            anchors.top: panel.top
            anchors.rightMargin: root.closeIconMargin
            anchors.topMargin: root.closeIconMargin

            MouseArea {
                objectName: "closeDrawerArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                // Closes on the press, not on the release.
                onPressed: root.closeDrawer()
            }
        }
    }

    // A member with something to clear declares its own.
    function reset() {
    }

    function openDrawer() {
        root.visible = true;
        if (dropBlocker === "")
            root.reset();
        if (panel.state !== "drawer_open")
            panel.state = "drawer_open";
        if (dropBlocker !== "") {
            tovraWindow.rightSideOverlay.visible = true;
            tovraWindow.leftSideOverlay.visible = true;
            tovraWindow.dragDropArea.setBlocker(dropBlocker);
        }
    }

    function closeDrawer() {
        if (dropBlocker === "")
            root.reset();
        if (panel.state !== "drawer_close")
            panel.state = "drawer_close";
        if (dropBlocker !== "") {
            tovraWindow.rightSideOverlay.visible = false;
            tovraWindow.leftSideOverlay.visible = false;
            tovraWindow.dragDropArea.clearBlocker(dropBlocker);
        }
    }
}
