import QtQuick 2.9
import QtQuick.Controls 2.2 as Controls
import QtGraphicalEffects 1.0
import "../widgets"
import "../style.js" as TovraStyle

// The tooltip under a header button: a caret pointing up at the button's middle over a bordered
// box. Declared inside the button, so its position is the button's.
Controls.ToolTip {
    id: root

    // The button it hangs under; its bottom strip of zoom(yOffset) is covered by the tooltip.
    property Item button: parent
    property int yOffset: 12
    // Keep the caret on the button's middle when the window pushes the box sideways.
    property bool followCalcX: false
    // The box alone gives the height (the burn-on-read button's tooltip), or the box and caret.
    property bool countLip: true
    // Extra mouse area over the content (the room action tooltip): hover tracking only.
    property bool contentHover: false
    readonly property real calcX: __posAbs().x + (button ? button.width / 2 : 0) - width / 2
    readonly property alias lip: tipLip
    readonly property alias box: tipTextRec
    readonly property alias label: tipText

    x: calcX
    y: __posAbs().y + (button ? button.height : 0) - TovraStyle.zoom(yOffset)
    delay: 500
    timeout: 3000
    padding: 0
    margins: 0
    closePolicy: Controls.Popup.NoAutoClose

    contentItem: Rectangle {
        id: tipItem
        objectName: "tipItem"
        color: "transparent"
        implicitWidth: tipTextRec.width
        implicitHeight: tipLip.height + tipTextRec.height - 1

        // Behind the box, never in its place: the software scene graph runs no shader effects.
        DropShadow {
            objectName: "tipShadow"
            anchors.fill: tipTextRec
            source: tipTextRec
            visible: tipItem.GraphicsInfo.api !== GraphicsInfo.Software
            color: "#888888"
            radius: 8
            transparentBorder: true
        }

        LayeredImage {
            id: tipLip
            objectName: "tipLip"
            anchors.top: parent.top
            anchors.topMargin: 0
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.horizontalCenterOffset: root.followCalcX ? root.calcX - root.x : 0
            backgroundName: branding.hdrToolTipLipFillImgSrc
            backgroundColor: branding.hdrToolTipBgColor
            name: branding.hdrToolTipLipLineImgSrc
            color: branding.hdrToolTipBorderColor
            smooth: true
            z: 1
        }

        Rectangle {
            id: tipTextRec
            objectName: "tipTextRec"
            anchors.top: tipLip.bottom
            anchors.topMargin: -1
            anchors.horizontalCenter: parent.horizontalCenter
            width: tipText.width + TovraStyle.zoom(40)
            height: tipText.height + TovraStyle.zoom(10)
            color: branding.hdrToolTipBgColor
            border.color: branding.hdrToolTipBorderColor

            Text {
                id: tipText
                objectName: "tipText"
                anchors.centerIn: parent
                text: root.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(11)
                font.weight: Font.DemiBold
                color: branding.hdrToolTipTextColor
            }
        }

        MouseArea {
            anchors.fill: parent
            visible: root.contentHover
            hoverEnabled: root.contentHover
            propagateComposedEvents: true
            acceptedButtons: Qt.NoButton
        }
    }

    background: Rectangle {
        color: "transparent"
        implicitWidth: tipTextRec.width
        implicitHeight: tipTextRec.height + (root.countLip ? tipLip.height : 0)
    }

    function __posAbs() {
        if (!button || !button.parent)
            return Qt.point(0, 0);
        return button.mapFromItem(button.parent, button.x, button.y);
    }
}
