import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// Network page of the classic self-registration pager: join the company network of the first
// invitation, or go on as an independent user. The helper decides what follows either choice and
// tells the page nothing; only reset() brings it back from joining.
SelfRegistrationPage {
    id: root

    Image {
        id: networkSelectLogo
        objectName: "networkSelectLogo"
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(90)
        anchors.horizontalCenter: parent.horizontalCenter
        source: "qrc:///images/icon_network_select_circle.png"
    }

    Text {
        id: successLbl2
        objectName: "successLbl2"
        anchors.top: networkSelectLogo.bottom
        anchors.topMargin: 60
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Connect with Contacts"
        color: "white"
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(22)
    }

    Rectangle {
        id: networkTile
        objectName: "networkTile"
        anchors.top: successLbl2.bottom
        anchors.topMargin: 40
        anchors.horizontalCenter: parent.horizontalCenter
        width: 360
        height: 140
        color: "white"
        radius: TovraStyle.zoom(9)
        border.color: TovraStyle.tovraOrange
        border.width: TovraStyle.zoom(3)

        NetworkCardInfo {
            anchors.fill: parent
        }

        Rectangle {
            id: networkTileLine
            objectName: "networkTileLine"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 40
            anchors.left: parent.left
            anchors.leftMargin: 3
            width: parent.width - 6
            height: TovraStyle.zoom(3)
            color: "#cccccc"
        }

        Text {
            id: joinNetworkBtn
            objectName: "joinNetworkBtn"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            anchors.left: parent.left
            anchors.leftMargin: TovraStyle.zoom(95)
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Continue"
            color: "#333333"
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(16)

            PressArea {
                objectName: "joinArea"
                onPressed: {
                    root.join();
                    mouse.accepted = false;
                }
            }
        }

        Image {
            id: joinArrowIcon
            objectName: "joinArrowIcon"
            anchors.verticalCenter: joinNetworkBtn.verticalCenter
            anchors.left: joinNetworkBtn.right
            anchors.leftMargin: TovraStyle.zoom(10)
            source: "qrc:///images/icon_right_arrow_amber.png"

            PressArea {
                objectName: "joinArrowArea"
                onPressed: {
                    root.join();
                    mouse.accepted = false;
                }
            }
        }

        RegistrationSpinner {
            id: joinSpinner
            objectName: "joinSpinner"
            target: joinNetworkBtn
        }
    }

    Text {
        id: notSureLbl
        objectName: "notSureLbl"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 60
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Continue with the network you joined?"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: "#cccccc"
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(14)
    }

    Text {
        id: tryIndyLbl
        objectName: "tryIndyLbl"
        anchors.top: notSureLbl.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Continue"
        color: "#39b8ea"
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(13)

        PressArea {
            objectName: "tryIndyArea"
            onPressed: userSelfProvisioningHelper.joinIndy()
        }
    }

    // Disabled items pass no presses on, so nothing more can be chosen until reset(). The pressed
    // area is left unpressed by its handler: locked in its own press it would stay pressed, and
    // the first press after reset() would be lost.
    function join() {
        userSelfProvisioningHelper.joinAvailableNetwork();
        joinNetworkBtn.text = "Joining...";
        joinSpinner.start();
        joinNetworkBtn.enabled = false;
        joinArrowIcon.enabled = false;
        tryIndyLbl.enabled = false;
    }

    function reset() {
        joinNetworkBtn.text = "Join this Network";
        joinNetworkBtn.enabled = true;
        joinSpinner.stop();
        joinArrowIcon.enabled = true;
        tryIndyLbl.enabled = true;
    }
}
