import QtQuick 2.9
import "../style.js" as TovraStyle

// Full-size panel that slides in from the left and dims the rest of the main window while open.
Rectangle {
    id: root

    signal drawerOpened()
    signal drawerClosed()

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    color: TovraStyle.pureWhite
    visible: false
    x: -365

    // Swallows input on the bare background so nothing beneath the drawer reacts.
    InputCatcher {}

    SequentialAnimation {
        id: closeDrawerAnimation
        ParallelAnimation {
            NumberAnimation { target: root; property: "x"; to: -365; duration: 300; easing.type: Easing.InOutCubic }
            NumberAnimation { target: root; property: "opacity"; from: 1; to: 0; duration: 300; easing.type: Easing.InOutCubic }
        }
        ScriptAction {
            script: {
                root.visible = false;
                root.drawerClosed();
            }
        }
    }

    SequentialAnimation {
        id: openDrawerAnimation
        ScriptAction {
            script: {
                root.drawerOpened();
                root.visible = true;
            }
        }
        ParallelAnimation {
            NumberAnimation { target: root; property: "x"; to: 0; duration: 300; easing.type: Easing.InOutCubic }
            NumberAnimation { target: root; property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.InOutCubic }
        }
    }

    function openDrawer() {
        closeDrawerAnimation.stop();
        openDrawerAnimation.restart();
        tovraWindow.rightSideOverlay.visible = true;
        tovraWindow.leftSideOverlay.visible = true;
        tovraWindow.dragDropArea.setBlocker("drawer");
    }

    function closeDrawer() {
        openDrawerAnimation.stop();
        closeDrawerAnimation.restart();
        tovraWindow.dragDropArea.clearBlocker("drawer");
        tovraWindow.rightSideOverlay.visible = false;
        tovraWindow.leftSideOverlay.visible = false;
    }
}
