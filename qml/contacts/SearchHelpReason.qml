import QtQuick 2.9
import "../style.js" as TovraStyle

// One numbered reason of the contact-search help: the number in its circle, the sentence and its
// remedy, which can be a link. A number below 0 hides the reason; 0 shows it without the circle.
// Parts are named `<key>CircleRow`, `<key>OptionText`, `<key>OptionLink` and so on.
Column {
    id: reason

    required property var help
    property string key: ""
    property int number: -1
    property string sentence: ""
    property string remedy: ""
    property int remedyFormat: Text.AutoText
    property real remedyAdjust: 0
    property bool remedyIsLink: false

    signal remedyClicked()

    width: parent ? parent.width : 0
    spacing: 0

    Item {
        objectName: reason.key + "CircleRow"
        anchors.horizontalCenter: parent.horizontalCenter
        width: optionCircle.width
        height: optionCircle.height + TovraStyle.zoom(25)
        visible: reason.number > 0

        Rectangle {
            id: optionCircle
            objectName: reason.key + "OptionCircle"
            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(25)
            width: TovraStyle.zoom(reason.help.numberCircleDiameter)
            height: width
            color: reason.help.numberCircleColor
            border.color: reason.help.numberCircleBorderColor
            border.width: TovraStyle.zoom(1)
            radius: reason.help.numberCircleDiameter

            Text {
                objectName: reason.key + "OptionNumber"
                anchors.centerIn: parent
                color: TovraStyle.tovraOrange
                font.family: fonts.osReg.name
                font.weight: Font.DemiBold
                font.pointSize: TovraStyle.fontSize(reason.help.optionNumberFontSize)
                text: qsTr("%1").arg(reason.number)
            }
        }
    }

    Item {
        objectName: reason.key + "SentenceRow"
        anchors.horizontalCenter: parent.horizontalCenter
        width: TovraStyle.zoom(300)
        height: optionText.height + TovraStyle.zoom(17)
        visible: reason.number >= 0

        Text {
            id: optionText
            objectName: reason.key + "OptionText"
            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(17)
            anchors.left: parent.left
            anchors.right: parent.right
            color: "#6c6c6c"
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(reason.help.optionTextFontSize)
            textFormat: Text.StyledText
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            text: reason.sentence
        }
    }

    Item {
        objectName: reason.key + "RemedyRow"
        anchors.horizontalCenter: parent.horizontalCenter
        width: optionLink.width
        height: optionLink.height + optionLink.anchors.topMargin
        visible: reason.number >= 0

        Text {
            id: optionLink
            objectName: reason.key + "OptionLink"
            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(6 + reason.remedyAdjust)
            color: "#6c6c6c"
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(reason.help.optionLinkFontSize)
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: reason.remedyFormat
            text: reason.remedy

            MouseArea {
                objectName: reason.key + "OptionArea"
                anchors.fill: parent
                enabled: reason.remedyIsLink
                onClicked: reason.remedyClicked()
            }
        }
    }
}
