import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// Help card of the newer screens: header, optional picture, subject, two body texts that may act
// as links, CLOSE. Opens no link itself; the host decides what a click means.
PageCard {
    id: root

    property int headerHeight: 51
    property string headerText: qsTr("HEADER TEXT")
    property string headerTextColor: TovraStyle.pureBlack
    property string headerImageResource: ""
    property string popupSubjectText: qsTr("SUBJECT TEXT")
    property int popupSubjectFontSize: 20
    property string popupBodyMainText: qsTr("BODY TEXT")
    property int popupBodyMainHeight: 44
    property bool popupBodyMainUnderline: false
    property bool popupBodyMainIsLink: false
    property string popupBodySecondaryText: qsTr("SUB-BODY TEXT")
    property int popupBodySecondaryHeight: 44
    property bool popupBodySecondaryUnderline: false
    property bool popupBodySecondaryIsLink: false

    signal mainLinkClicked()
    signal secondaryLinkClicked()
    signal closed()

    visible: false

    PageCardFrame {
        id: innerRectangle
        objectName: "innerRectangle"

        Text {
            id: header
            objectName: "header"
            width: 320
            height: root.headerHeight
            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(28)
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.headerText
            color: root.headerTextColor
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.AutoText
            font.family: fonts.osReg.name
            font.weight: Font.Normal
            font.pointSize: TovraStyle.fontSize(30)
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.5
        }

        PageCardPicture {
            id: headerImage
            anchors.top: header.bottom
            source: root.headerImageResource
            visible: root.headerImageResource.length > 0
        }

        Text {
            id: popupSubject
            objectName: "popupSubject"
            anchors.top: headerImage.visible ? headerImage.bottom : header.bottom
            anchors.topMargin: headerImage.visible ? TovraStyle.zoom(45) : TovraStyle.zoom(100)
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.popupSubjectText
            color: "#3B3B3B"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.NoWrap
            textFormat: Text.AutoText
            font.family: fonts.osReg.name
            font.weight: Font.Normal
            font.pointSize: TovraStyle.fontSize(root.popupSubjectFontSize)
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.05
        }

        PageCardBody {
            id: popupBodyMain
            objectName: "popupBodyMain"
            width: 300
            height: root.popupBodyMainHeight
            anchors.top: popupSubject.bottom
            anchors.topMargin: TovraStyle.zoom(23)
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.popupBodyMainText
            linkColor: "#6C6C6C"
            font.underline: root.popupBodyMainUnderline
            visible: root.popupBodyMainText.length > 0
            onLinkActivated: {
                if (root.popupBodyMainIsLink)
                    root.mainLinkClicked();
            }

            MouseArea {
                objectName: "mainLinkArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                enabled: root.popupBodyMainIsLink
                onClicked: root.mainLinkClicked()
            }
        }

        PageCardBody {
            id: popupBodySecondary
            objectName: "popupBodySecondary"
            width: 300
            height: root.popupBodySecondaryHeight
            anchors.top: popupBodyMain.visible ? popupBodyMain.bottom : popupSubject.bottom
            anchors.topMargin: TovraStyle.zoom(41)
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.popupBodySecondaryText
            linkColor: "#6C6C6C"
            font.underline: root.popupBodySecondaryUnderline
            visible: root.popupBodySecondaryText.length > 0
            onLinkActivated: {
                if (root.popupBodySecondaryIsLink)
                    root.secondaryLinkClicked();
            }

            MouseArea {
                objectName: "secondaryLinkArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                enabled: root.popupBodySecondaryIsLink
                onClicked: root.secondaryLinkClicked()
            }
        }
    }

    // The outlined variant of the card button: the help closes, it does not go on.
    PageCardButton {
        id: closeButton
        objectName: "closeButton"
        anchors.top: innerRectangle.bottom
        anchors.topMargin: TovraStyle.zoom(21)
        color: "transparent"
        border.width: 1
        border.color: "#6C6C6C"
        label.text: qsTr("CLOSE")
        label.color: "#6C6C6C"

        MouseArea {
            anchors.fill: parent
            onClicked: {
                root.visible = false;
                root.closed();
            }
        }
    }
}
