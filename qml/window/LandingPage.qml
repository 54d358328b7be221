import QtQuick 2.9
import "../style.js" as TovraStyle

// What the content area shows while no conversation is open: a welcome line and how to start one.
Rectangle {
    id: landingPage

    border.width: 0

    Image {
        id: backgroundImg
        objectName: "backgroundImg"
        anchors.fill: parent
        fillMode: Image.Tile
        source: "qrc:/images/tovra_backrground_light_matrix.png"
    }

    MouseArea {
        anchors.fill: parent
        onClicked: landingPage.forceActiveFocus()
    }

    Text {
        id: welcomeBanner
        objectName: "welcomeBanner"
        anchors.top: parent.top
        anchors.topMargin: 120
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        lineHeightMode: Text.FixedHeight
        lineHeight: 51
        text: qsTr("Welcome to Tovra")
        font.pointSize: TovraStyle.fontSize(42)
        font.family: fonts.brownBold.name
        font.bold: true
        font.letterSpacing: -1.5
        color: "#4a4a4a"
    }

    Text {
        id: welcomeMsg
        objectName: "welcomeMsg"
        width: parent.width / 2
        anchors.top: welcomeBanner.bottom
        anchors.topMargin: TovraStyle.zoom(30)
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignTop
        wrapMode: Text.WordWrap
        lineHeightMode: Text.FixedHeight
        lineHeight: 23
        font.pointSize: TovraStyle.fontSize(15)
        font.family: fonts.osReg.name
        color: "#333333"
        textFormat: Text.RichText
        // The translation is looked up first; the picture goes into whatever place it gives %1.
        text: (tovraSettings.isMessenger
               ? qsTr("To start a Conversation, click the %1 symbol near “Conversations” in the navigation on the left.")
               : qsTr("To start a Room or Conversation, click the %1 symbol near “Rooms” or “Conversations” in the navigation on the left."))
              .arg("<img src='qrc:/images/icon_plus_symbol_dark.png'>")
    }
}
