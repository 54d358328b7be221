import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// Framed 500 x 500 card of the newer sign-in screens: header, division line, optional Back control.
// Hosts declare their form as children and anchor it below the division line.
Rectangle {
    id: root

    property bool backBtnEnable: false
    property string backBtnTextColor: "#9A9A9A"
    property string headerText: qsTr("PLACEHOLDER")
    property string headerTextColor: TovraStyle.pureBlack
    property string headerDivisionColor: root.border.color

    signal goBack()

    width: 500
    height: 500
    clip: true
    color: TovraStyle.pureWhite
    opacity: 1
    radius: 4
    border.width: 1
    border.color: TovraStyle.pureBlack

    CardBackLink {
        visible: root.backBtnEnable
        textColor: root.backBtnTextColor
        // This card draws the arrow from the picture's own size.
        arrow.sourceSize: undefined

        onClicked: root.goBack()
    }

    SignInLineText {
        id: header
        objectName: "header"
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(35)
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.headerText
        font.weight: Font.DemiBold
        font.pointSize: TovraStyle.fontSize(16)
        font.letterSpacing: 1.2
        lineHeight: 1.19
        color: root.headerTextColor
        opacity: 1
    }

    Rectangle {
        id: headerDivision
        objectName: "headerDivision"
        width: root.width
        height: 1
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(83)
        anchors.horizontalCenter: parent.horizontalCenter
        color: root.headerDivisionColor
    }
}
