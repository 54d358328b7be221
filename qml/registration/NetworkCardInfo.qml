import QtQuick 2.9
import "../style.js" as TovraStyle

// The joined network on the registration pages' tile: its logo, its name, and who administers it.
// It fills the tile that holds it.
Item {
    id: card

    property color nameColor: "#333333"
    property color adminColor: "#999999"

    Image {
        id: networkLogoImage
        objectName: "networkLogoImage"
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(20)
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(20)
        width: 50
        height: 50
        source: userSelfProvisioningHelper.networkLogo
    }

    // The server's names are shown as they are, never as markup.
    Text {
        id: networkNameLbl
        objectName: "networkNameLbl"
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(14)
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(95)
        anchors.horizontalCenter: parent.horizontalCenter
        text: userSelfProvisioningHelper.networkName
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: card.nameColor
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(18)
    }

    Text {
        id: networkAdminLbl
        objectName: "networkAdminLbl"
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(43)
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(95)
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Administered by"
        color: card.adminColor
        font.family: fonts.osBold.name
        font.pointSize: TovraStyle.fontSize(12)
    }

    Text {
        id: networkAdminEmail
        objectName: "networkAdminEmail"
        anchors.top: networkAdminLbl.bottom
        anchors.topMargin: TovraStyle.zoom(2)
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(95)
        anchors.horizontalCenter: parent.horizontalCenter
        text: userSelfProvisioningHelper.networkAdminEmail
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: card.adminColor
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(12)
    }
}
