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
            NativeCardButton {
                id: joinNetworkBtn
                objectName: "joinNetworkBtn"
                anchors.top: networkSelectPanel.inner.bottom
                anchors.topMargin: TovraStyle.zoom(21)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("JOIN NETWORK")

                // Left unpressed: an area locked in its own press would stay pressed, and the
                // first press after reset() would be lost.
                onPressed: {
                    root.join();
                    mouse.accepted = false;
                }
            },
            RegistrationSpinner {
                id: joinSpinner
                objectName: "joinSpinner"
                target: joinNetworkBtn
            }
        ]

        NativeCardText {
            id: popupPrimarySubject
            objectName: "popupPrimarySubject"
            anchors.top: networkSelectPanel.headerImageItem.bottom
            anchors.topMargin: TovraStyle.zoom(30)
            text: qsTr("Network found:")
            lineHeight: 1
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
            }
        }

        NativeCardButton {
            id: notNowButton
            objectName: "notNowButton"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: TovraStyle.zoom(21)
            anchors.horizontalCenter: parent.horizontalCenter
            outline: true
            text: qsTr("NOT NOW")

            onPressed: {
                userSelfProvisioningHelper.joinIndy();
                joinNetworkBtn.enabled = false;
                notNowButton.area.enabled = false;
                mouse.accepted = false;
            }
        }
    }

    function join() {
        userSelfProvisioningHelper.joinAvailableNetwork();
        joinNetworkBtn.text = "JOINING...";
        joinSpinner.start();
        joinNetworkBtn.enabled = false;
        notNowButton.area.enabled = false;
        joinNetworkBtn.area.enabled = false;
    }

    // The label comes back as the untranslated literal.
    function reset() {
        joinNetworkBtn.text = "JOIN NETWORK";
        joinNetworkBtn.enabled = true;
        joinSpinner.stop();
        notNowButton.area.enabled = true;
        joinNetworkBtn.area.enabled = true;
    }
}
