import QtQuick 2.9
import "../style.js" as TovraStyle

// A company network's invitation: an orange banner across the top, then a black page with the
// network's card, where the user joins it or stays on the current network. Answers through the
// window's joinNetwork / refuseNetwork; a join closes the tile once the server has accepted it.
Rectangle {
    id: root

    property string networkName: ""
    property string networkId: ""
    property string networkAdmin: ""
    // Set by the window; false whenever the tile shows (a user of network "0" is joined at once).
    property bool onNetworkZero: true
    // A join was asked for and the server has not answered: the tile stays until it has, and a
    // refusal (shown by the native side) leaves it as it was.
    property bool joining: false

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    color: "transparent"
    visible: false

    Connections {
        target: tovraDashboardData
        enabled: root.joining
        function onNetworkJoined(networkId, isSuccess) {
            if (networkId !== root.networkId)
                return;
            root.joining = false;
            if (isSuccess) {
                root.visible = false;
                networkSelectPage.visible = false;
            }
        }
    }

    // No mouse area of its own: around the banner the window stays usable.
    Rectangle {
        id: pickBanner
        objectName: "pickBanner"
        width: root.width
        height: pickTxt.height < 100 ? 100 : pickTxt.height + 50
        color: TovraStyle.tovraOrange
        visible: false

        Image {
            id: pickIcon
            objectName: "pickIcon"
            anchors.left: parent.left
            anchors.leftMargin: 72
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/images/icon_join_network_alert.png"
        }

        Text {
            id: pickTxt
            objectName: "pickTxt"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: pickIcon.right
            anchors.leftMargin: 27
            anchors.right: pickBtn.left
            anchors.rightMargin: 30
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: qsTr("An administrator in your company has licenced %1, and invited you to join the company network. Confirm your network and join your team online now.").arg(branding.productName)
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(16)
            color: "white"
        }

        Rectangle {
            id: pickBtn
            objectName: "pickBtn"
            width: 163
            height: 42
            anchors.right: parent.right
            anchors.rightMargin: 38
            anchors.verticalCenter: parent.verticalCenter
            color: TovraStyle.tovraOrange
            border.width: 2
            border.color: "white"
            radius: 4

            Text {
                id: pickBtnLabel
                objectName: "pickBtnLabel"
                anchors.centerIn: parent
                horizontalAlignment: Text.AlignHCenter
                text: "Pick your network"
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(16)
                color: "white"

                MouseArea {
                    objectName: "pickArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        pickBanner.visible = false;
                        networkSelectPage.visible = true;
                    }
                }
            }
        }
    }

    // A plain page: a click beside the listed controls goes to the window beneath.
    Rectangle {
        id: networkSelectPage
        objectName: "networkSelectPage"
        width: root.width
        height: root.height
        color: "black"
        visible: false

        Image {
            id: networkSelectLogo
            objectName: "networkSelectLogo"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(90)
            source: "qrc:///images/icon_network_select_circle.png"
        }

        // The registration network page draws this circle and line too, with its own words.
        Text {
            id: successLbl2
            objectName: "successLbl2"
            anchors.top: networkSelectLogo.bottom
            anchors.topMargin: 60
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Join Your Company’s Network"
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(22)
            color: "white"
        }

        Text {
            id: successLbl3
            objectName: "successLbl3"
            anchors.top: successLbl2.bottom
            anchors.topMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            width: 500
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.NoWrap
            textFormat: Text.PlainText
            text: qsTr("Congrats! An administrator in your company has licenced %1, and has invited you to join the company network.").arg(branding.productName)
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(16)
            color: "#cccccc"
        }

        Rectangle {
            id: tile
            objectName: "tile"
            anchors.top: successLbl3.bottom
            anchors.topMargin: 25
            anchors.horizontalCenter: parent.horizontalCenter
            width: 360
            height: 140
            color: "white"
            border.color: TovraStyle.tovraOrange
            border.width: TovraStyle.zoom(3)
            radius: TovraStyle.zoom(9)

            // The texts' box: from z(95) to as far from the right edge.
            readonly property int textLeft: TovraStyle.zoom(95)
            readonly property int textWidth: width - 2 * textLeft

            // Only through the image provider, keyed by the id: never a path from the server.
            Image {
                id: networkIdImg
                objectName: "networkIdImg"
                anchors.top: parent.top
                anchors.topMargin: TovraStyle.zoom(20)
                anchors.left: parent.left
                anchors.leftMargin: TovraStyle.zoom(20)
                width: 50
                height: 50
                source: root.networkId !== "" ? "image://imageserver/invite_" + root.networkId : ""
            }

            Text {
                id: networkNameLbl
                objectName: "networkNameLbl"
                anchors.top: parent.top
                anchors.topMargin: TovraStyle.zoom(14)
                x: tile.textLeft
                width: tile.textWidth
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: root.networkName
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(18)
                color: "#333333"
            }

            Text {
                id: networkAdminLbl
                objectName: "networkAdminLbl"
                anchors.top: parent.top
                anchors.topMargin: TovraStyle.zoom(43)
                x: tile.textLeft
                width: tile.textWidth
                horizontalAlignment: Text.AlignLeft
                text: "Administered by"
                font.family: fonts.osBold.name
                font.pointSize: TovraStyle.fontSize(12)
                color: "#999999"
            }

            Text {
                id: networkAdminLbl2
                objectName: "networkAdminLbl2"
                anchors.top: networkAdminLbl.bottom
                anchors.topMargin: TovraStyle.zoom(2)
                x: tile.textLeft
                width: tile.textWidth
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: root.networkAdmin
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(12)
                color: "#999999"
            }

            Rectangle {
                id: networkTileLine
                objectName: "networkTileLine"
                anchors.left: parent.left
                anchors.leftMargin: 3
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 40
                width: tile.width - 6
                height: TovraStyle.zoom(3)
                color: "#cccccc"
            }

            Text {
                id: joinNetworkBtn
                objectName: "joinNetworkBtn"
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 10
                x: tile.textLeft
                width: tile.textWidth
                horizontalAlignment: Text.AlignLeft
                text: root.joining ? qsTr("Joining...") : qsTr("Join this Network")
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(16)
                color: "#333333"

                MouseArea {
                    objectName: "joinArea"
                    anchors.fill: parent
                    enabled: !root.joining
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    // On press: a release elsewhere still joins.
                    onPressed: root.__join()
                }
            }

            Image {
                id: joinArrowIcon
                objectName: "joinArrowIcon"
                anchors.left: joinNetworkBtn.right
                anchors.verticalCenter: joinNetworkBtn.verticalCenter
                source: "qrc:///images/icon_right_arrow_amber.png"

                MouseArea {
                    objectName: "joinArrowArea"
                    anchors.fill: parent
                    enabled: !root.joining
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onPressed: root.__join()
                }
            }
        }

        Text {
            id: notSureLbl
            objectName: "notSureLbl"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 60
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: "Not sure if this network is part of your company?"
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(14)
            color: "#cccccc"
        }

        Text {
            id: tryIndyLbl
            objectName: "tryIndyLbl"

            property bool hoverState: false

            anchors.top: notSureLbl.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Continue using the existing network affiliation.")
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(13)
            color: hoverState ? TovraStyle.tovraOrange : "#39b8ea"

            MouseArea {
                objectName: "declineArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onEntered: tryIndyLbl.hoverState = true
                onExited: tryIndyLbl.hoverState = false
                onClicked: {
                    tovraWindow.refuseNetwork(root.networkId);
                    root.visible = false;
                    networkSelectPage.visible = false;
                }
            }
        }
    }

    function show() {
        root.visible = true;
        pickBanner.visible = true;
    }

    function __join() {
        if (root.joining)
            return;
        root.joining = true;
        tovraWindow.joinNetwork(root.networkId);
    }
}
