import QtQuick 2.9
import QtQuick.Controls 2.2
import "../style.js" as TovraStyle

// Drawer with the standard back-arrow header, a divider and a scrolling body.
TovraDrawer {
    id: root

    property string title: ""
    property alias viewportWidth: scrollView.width
    property alias viewportHeight: scrollView.height
    property alias contentData: scrollView.contentData
    property int topPadding: 20

    Column {
        anchors.fill: parent

        Rectangle {
            id: header
            objectName: "header"
            width: parent.width
            height: 70
            color: "white"

            Row {
                anchors.fill: parent
                anchors.leftMargin: 20
                spacing: 8

                Image {
                    id: backButton
                    objectName: "backButton"
                    width: 15
                    height: 15
                    anchors.verticalCenter: parent.verticalCenter
                    source: "qrc:///images/ic_back.svg"
                    sourceSize.width: 15
                    sourceSize.height: 15
                    fillMode: Image.PreserveAspectFit

                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.closeDrawer()
                    }
                }

                Text {
                    id: drawerTitle
                    objectName: "drawerTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.title
                    // Titles can carry a room name chosen by someone else.
                    textFormat: Text.PlainText
                    color: TovraStyle.pureBlack
                    font.pixelSize: 18
                    font.family: fonts.osReg.name
                }
            }
        }

        Rectangle {
            id: divider
            objectName: "divider"
            width: parent.width
            height: 1
            color: "#E6E6E6"
        }

        Item {
            width: parent.width
            height: root.topPadding
        }

        ScrollView {
            id: scrollView
            objectName: "scrollView"
            width: parent.width
            height: parent.height - header.height - divider.height - root.topPadding
            clip: true
            wheelEnabled: true
        }
    }
}
