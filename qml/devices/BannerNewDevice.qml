import QtQuick 2.9
import "../style.js" as TovraStyle
import "../widgets"

// Greets the first sign-in on a newly registered device: earlier history will not appear here.
// While shown it swallows every mouse input to the view beneath, until OK.
Rectangle {
    id: root

    anchors.fill: parent
    color: "transparent"
    // Stays visible until the slide-out has fully ended.
    visible: topbanner2.y !== -topbanner2.height

    Rectangle {
        id: mouseEventCatcher2
        objectName: "mouseEventCatcher2"
        anchors.fill: parent
        color: "transparent"
        visible: false
        enabled: false

        InputCatcher {
            enabled: mouseEventCatcher2.visible
        }
    }

    Rectangle {
        id: topbanner2
        objectName: "topbanner2"
        width: parent.width
        height: 150
        anchors.horizontalCenter: parent.horizontalCenter
        y: -height
        opacity: 0
        color: "#1c7496"
        state: "hidden"

        Image {
            id: topbannerVelvet2
            objectName: "topbannerVelvet2"
            anchors.left: parent.left
            anchors.leftMargin: 60
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/images/Syncing_icon.png"
        }

        Text {
            id: topLbl2
            objectName: "topLbl2"
            anchors.left: topbannerVelvet2.right
            anchors.leftMargin: 48
            anchors.right: okBtn2.left
            anchors.rightMargin: 48
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: -10
            text: qsTr("Hey! Looks like you’re adding Tovra on a new device. Way to protect your privacy! We like privacy too, so for privacy reasons your conversation history will not appear on this device, but all future conversations will.")
            font.family: fonts.osBold.name
            font.bold: true
            font.pointSize: TovraStyle.fontSize(15)
            color: "white"
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.WordWrap
            textFormat: Text.AutoText
        }

        Text {
            objectName: "noteLine"
            anchors.top: topLbl2.bottom
            anchors.topMargin: 0
            anchors.left: topLbl2.left
            width: parent.width
            text: qsTr("For security reasons, your conversation history will not appear.")
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(13)
            color: "white"
            linkColor: "white"
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.WordWrap
            textFormat: Text.AutoText
        }

        Rectangle {
            id: okBtn2
            objectName: "okBtn2"
            width: TovraStyle.zoom(180)
            height: TovraStyle.zoom(40)
            anchors.right: parent.right
            anchors.rightMargin: TovraStyle.zoom(60)
            anchors.verticalCenter: parent.verticalCenter
            color: "transparent"
            border.width: TovraStyle.zoom(1)
            border.color: "white"
            radius: TovraStyle.zoom(4)

            Text {
                anchors.centerIn: parent
                width: parent.width
                text: qsTr("OK")
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(15)
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.AutoText
            }

            MouseArea {
                objectName: "okButtonMA"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onEntered: okBtn2.border.color = "#50e3c2"
                onExited: okBtn2.border.color = "white"
                onClicked: root.hide()
            }
        }

        states: [
            State {
                name: "hidden"
                PropertyChanges { target: topbanner2; y: -topbanner2.height; opacity: 0 }
                PropertyChanges { target: mouseEventCatcher2; visible: false; enabled: false }
            },
            State {
                name: "shown"
                PropertyChanges { target: topbanner2; y: 0; opacity: 1 }
                PropertyChanges { target: mouseEventCatcher2; visible: true; enabled: true }
            }
        ]

        transitions: Transition {
            NumberAnimation { properties: "y, opacity"; duration: 800; easing.type: Easing.OutQuad }
        }
    }

    function show() {
        topbanner2.state = "shown";
    }

    function hide() {
        topbanner2.state = "hidden";
    }
}
