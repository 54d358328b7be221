import QtQuick 2.9
import "../style.js" as TovraStyle

// One entry of the orange drop-down lists (StandardComboBox, StandardPopupMenu): its label, a
// check mark on the chosen entry and a rounded foot on the last one.
Rectangle {
    id: row

    property bool hovered: false
    property bool isLast: false
    property string label: ""
    property bool checked: false
    // Own flag: the lists pass their own `enabled`, which is not Item.enabled.
    property bool clickable: true

    signal picked()

    color: "transparent"
    height: isLast ? TovraStyle.zoom(33) : TovraStyle.zoom(30)

    Rectangle {
        id: upperline
        objectName: "upperline"
        anchors.top: parent.top
        height: TovraStyle.zoom(26)
        width: row.width
        color: row.hovered ? TovraStyle.middleGray : TovraStyle.tovraOrange
    }

    Rectangle {
        id: lowerline
        objectName: "lowerline"
        anchors.top: upperline.bottom
        anchors.topMargin: row.isLast ? TovraStyle.zoom(-5) : TovraStyle.zoom(-8)
        height: TovraStyle.zoom(12)
        width: row.width
        radius: row.isLast ? TovraStyle.zoom(4) : 0
        color: row.hovered ? TovraStyle.middleGray : TovraStyle.tovraOrange
    }

    Text {
        id: linetxt
        objectName: "linetxt"
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(10)
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: row.isLast ? TovraStyle.zoom(-2) : 0
        text: row.label
        textFormat: Text.PlainText
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(13)
        color: row.hovered ? TovraStyle.pureBlack : TovraStyle.darkText
    }

    Image {
        id: checkmark
        objectName: "checkmark"
        anchors.right: upperline.right
        anchors.rightMargin: TovraStyle.zoom(10)
        anchors.verticalCenter: parent.verticalCenter
        source: "qrc:/images/dropdown_icon_checkmark_active.png"
        visible: row.checked
    }

    MouseArea {
        objectName: "rowMouseArea"
        anchors.fill: parent
        hoverEnabled: true
        enabled: row.clickable
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onEntered: row.hovered = true
        onExited: row.hovered = false
        onClicked: row.picked()
    }
}
