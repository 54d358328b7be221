import QtQuick 2.9
import QtQuick.Controls 2.2
import Qt.labs.platform 1.0 as QtLabs
import QtQuick.Window 2.3
import "../style.js" as TovraStyle

// The screen another participant shares, large above the tile strip; a right click offers its
// size. Part of the call window: it reads the window's state through `audioVideoWall`.
Item {
    id: sharedScreenRect
    objectName: "sharedScreenRect"

    // The pointer is over the shared picture (the control bar shows again then).
    readonly property bool pointerInside: sharedScreen.containsMouse

    // Fitted to the view, or at its own size; kept for later shares and calls.
    property bool scaled: true

    x: 0
    y: 0
    width: audioVideoWall.width
    height: audioVideoWall.height - TovraStyle.zoom(130)
    clip: true
    visible: audioVideoWall.remoteSharingScreen

    Flickable {
        id: sharedScreenFlickable
        objectName: "sharedScreenFlickable"

        readonly property bool canDrag: contentWidth > width || contentHeight > height

        anchors.centerIn: parent
        width: Math.min(sharedScreenRect.width, contentWidth)
        height: Math.min(sharedScreenRect.height, contentHeight)
        contentWidth: sharedScreen.width
        contentHeight: sharedScreen.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        ScrollBar.horizontal: ScrollBar {}

        CallCell {
            id: sharedScreen
            objectName: "sharedScreen"
            streamId: ":activeSpeaker"
            avatarViewMode: false
            mirrored: false
            screenShareViewMode: true
            userId: audioVideoWall.__activeSpeakerId
            visible: audioVideoWall.connected
            // At its own size one pixel of the shared picture covers one pixel of the display.
            width: sharedScreenRect.scaled ? sharedScreenRect.width
                                           : implicitWidth / Screen.devicePixelRatio
            height: sharedScreenRect.scaled ? sharedScreenRect.height
                                            : implicitHeight / Screen.devicePixelRatio
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            cursorShape: !sharedScreenFlickable.canDrag
                         ? Qt.ArrowCursor
                         : (containsPress || sharedScreenFlickable.dragging ? Qt.ClosedHandCursor
                                                                           : Qt.OpenHandCursor)
            onClicked: {
                if (mouse.button === Qt.RightButton)
                    scaleMenu.open();
            }
        }
    }

    QtLabs.Menu {
        id: scaleMenu
        objectName: "scaleMenu"

        QtLabs.MenuItem {
            objectName: "fitToWindowItem"
            text: qsTr("&Fit to Window")
            visible: !sharedScreenRect.scaled
            onTriggered: sharedScreenRect.scaled = true
        }

        QtLabs.MenuItem {
            objectName: "originalSizeItem"
            text: qsTr("&Original Size")
            visible: sharedScreenRect.scaled
            onTriggered: sharedScreenRect.scaled = false
        }
    }
}
