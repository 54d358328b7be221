import QtQuick 2.15
import "../style.js" as TovraStyle

// Network page of the native registration pager: the first invitation's network, joined with JOIN
// NETWORK or declined with NOT NOW. Either press locks both actions until the pager's reset(); the
// helper is not asked for an outcome.
Rectangle {
    id: root

    color: "transparent"
    width: view.width
    height: view.height

    NativeRegistrationCard {
        id: networkSelectPanel
        objectName: "networkSelectPanel"
        headerText: qsTr("Select a Network")
        headerImageSource: "qrc:///images/ic-select-network.png"

        panelContent: [
            Rectangle {
                id: joinNetworkBtn
                objectName: "joinNetworkBtn"
                anchors.top: networkSelectPanel.inner.bottom
                anchors.topMargin: TovraStyle.zoom(21)
                anchors.horizontalCenter: parent.horizontalCenter
                width: 335
                height: 44
                radius: 6
                opacity: 1
                color: enabled ? branding.primaryColor : "#CDCDCD"

                Text {
                    id: joinNetworkLbl
                    objectName: "joinNetworkLbl"
                    anchors.centerIn: parent
                    text: qsTr("JOIN NETWORK")
                    color: TovraStyle.pureWhite
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(14)
                    font.weight: Font.DemiBold
                    font.letterSpacing: 1
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: 1.36
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }

                MouseArea {
                    id: joinNetworkMA
                    objectName: "joinNetworkMA"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    // Left unpressed: an area locked in its own press would stay pressed, and the
                    // first press after reset() would be lost.
                    onPressed: {
                        root.join();
                        mouse.accepted = false;
                    }
                }
            },
            AnimatedImage {
                id: joinSpinner
                objectName: "joinSpinner"
                anchors.verticalCenter: joinNetworkBtn.verticalCenter
                anchors.right: joinNetworkBtn.right
                anchors.rightMargin: 55
                source: "qrc:/images/accountspinner.gif"
                visible: false
                playing: false
            }
        ]

        Text {
            id: popupPrimarySubject
            objectName: "popupPrimarySubject"
            anchors.top: networkSelectPanel.headerImageItem.bottom
            anchors.topMargin: TovraStyle.zoom(30)
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Network found:")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.AutoText
            font.family: fonts.osReg.name
            font.weight: Font.Normal
            font.pointSize: TovraStyle.fontSize(20)
            color: "#3B3B3B"
            opacity: 1
        }

        Rectangle {
            id: networkTile
            objectName: "networkTile"
            anchors.top: popupPrimarySubject.bottom
            anchors.topMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            width: 325
            height: 140
            color: TovraStyle.pureWhite

            NetworkCardInfo {
                anchors.fill: parent
                nameColor: "#3B3B3B"
                adminColor: "#3B3B3B"
                emailName: "networkAdminEmail"
            }
        }

        Rectangle {
            id: notNowButton
            objectName: "notNowButton"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: TovraStyle.zoom(21)
            anchors.horizontalCenter: parent.horizontalCenter
            width: 175
            height: 22
            radius: 6
            opacity: 1
            color: "transparent"
            border.width: 1
            border.color: "#6C6C6C"
            visible: true

            Text {
                id: noNowLbl
                objectName: "noNowLbl"
                anchors.centerIn: parent
                text: qsTr("NOT NOW")
                color: "#6C6C6C"
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(11)
                font.weight: Font.DemiBold
                font.letterSpacing: 0.8
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            MouseArea {
                id: notNowMA
                objectName: "notNowMA"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                enabled: true
                onPressed: {
                    userSelfProvisioningHelper.joinIndy();
                    joinNetworkBtn.enabled = false;
                    notNowMA.enabled = false;
                    mouse.accepted = false;
                }
            }
        }
    }

    function join() {
        userSelfProvisioningHelper.joinAvailableNetwork();
        joinNetworkLbl.text = "JOINING...";
        joinSpinner.playing = true;
        joinSpinner.visible = true;
        joinNetworkBtn.enabled = false;
        notNowMA.enabled = false;
        joinNetworkMA.enabled = false;
    }

    // The label comes back as the untranslated literal.
    function reset() {
        joinNetworkLbl.text = "JOIN NETWORK";
        joinNetworkBtn.enabled = true;
        joinSpinner.playing = false;
        joinSpinner.visible = false;
        notNowMA.enabled = true;
        joinNetworkMA.enabled = true;
    }
}
