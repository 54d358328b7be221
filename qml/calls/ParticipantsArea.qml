import QtQuick 2.9
import "../style.js" as TovraStyle

// The participants: a centred grid of square tiles, or during a remote share one strip along the
// bottom. Part of the call window: it reads the window's state through `audioVideoWall`; the tiles
// of remote participants are made into `grid` by the tile factory.
Rectangle {
    id: callsRect
    objectName: "callsRect"

    readonly property alias grid: callPartipantGrid
    readonly property alias ownTile: preview

    x: 0
    y: audioVideoWall.remoteSharingScreen ? audioVideoWall.height - TovraStyle.zoom(110)
                                          : TovraStyle.zoom(118)
    width: audioVideoWall.width
    height: audioVideoWall.remoteSharingScreen
            ? TovraStyle.zoom(80)
            : audioVideoWall.height - TovraStyle.zoom(118) - TovraStyle.zoom(113)
    color: "transparent"

    Flickable {
        objectName: "callPartipantFlickable"
        anchors.centerIn: parent
        width: Math.min(callsRect.width, callPartipantRow.width)
        height: Math.min(callsRect.height, callPartipantRow.height)
        contentWidth: callPartipantRow.width
        contentHeight: callPartipantRow.height
        flickableDirection: Flickable.AutoFlickIfNeeded

        Row {
            id: callPartipantRow
            objectName: "callPartipantRow"
            leftPadding: audioVideoWall.remoteSharingScreen ? 80 : 0
            rightPadding: audioVideoWall.remoteSharingScreen ? 80 : 0

            // Sized by the tiles it places (invisible tiles take no place).
            Grid {
                id: callPartipantGrid
                objectName: "callPartipantGrid"
                columns: audioVideoWall.numCols
                columnSpacing: 20
                rowSpacing: 20

                onChildrenChanged: console.log("children changed " + children.length)

                CallCell {
                    id: preview
                    objectName: "preview"
                    streamId: ":preview"
                    mirrored: true
                    userId: tovraDashboardData.myUserId
                    name: tovraDashboardData.myDisplayName !== ""
                          ? tovraDashboardData.myDisplayName : tovraDashboardData.myUserId
                    avatarViewMode: audioVideoWall.sharingScreen
                                    || audioVideoWall.videoState !== "on"
                    visible: audioVideoWall.connected
                }

                CallCell {
                    id: otherCallUserBadge
                    objectName: "otherCallUserBadge"

                    readonly property string __displayName:
                        directoryModel.getDisplayNameFromUserId(audioVideoWall.otherCallUser)

                    streamId: ":otherCallUserBadge"
                    userId: audioVideoWall.otherCallUser
                    name: audioVideoWall.connected
                          ? __displayName
                          : (audioVideoWall.isIncoming ? qsTr("Connecting to %1...")
                                                       : qsTr("Calling %1...")).arg(__displayName)
                    visible: !audioVideoWall.connected && audioVideoWall.otherCallUser !== ""
                             && audioVideoWall.numParticipantsJoined < 2

                    onVisibleChanged: {
                        if (visible)
                            console.log(audioVideoWall.isIncoming ? "VV_UI_CONNECTING"
                                                                  : "VV_UI_CALLING: mode: 1TO1");
                        else
                            console.log("Hiding calling tile...");
                    }

                    // The pulse, while the call rings; it runs only while it can be seen.
                    SequentialAnimation {
                        id: ringingAnimation
                        objectName: "ringingAnimation"
                        running: !audioVideoWall.connected && otherCallUserBadge.visible
                                 && audioVideoWall.visible
                        loops: Animation.Infinite

                        NumberAnimation {
                            target: otherCallUserBadge
                            property: "scale"
                            from: 0.9
                            to: 1
                            duration: 1000
                            easing.type: Easing.InOutQuad
                        }

                        NumberAnimation {
                            target: otherCallUserBadge
                            property: "scale"
                            from: 1
                            to: 0.9
                            duration: 1000
                            easing.type: Easing.InOutQuad
                        }
                    }
                }
            }
        }
    }
}
