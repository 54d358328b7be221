import QtQuick 2.9
import "../style.js" as TovraStyle

// The ordinary push button: optional icon and a one-line label in a bordered box, sized by `style`.
// ModalMsgButton is this button with the message boxes' settings.
Rectangle {
    id: root

    // Own flag in place of Item.enabled: turning it off must not stop key handlers screens attach.
    property bool enabled: true
    property bool rolloverEnabled: false
    property string btnLabelText: ""
    property string btnLabelIcon: ""
    property int btnLabelIconHeight: 0
    property int btnLabelIconWidth: 0
    property string style: "normal"
    property string borderStyle: "thin"
    property bool noBtnPadding: false
    property bool primary: false
    property bool fillParent: false
    property bool boldText: false
    property string fontName: fonts.osReg.name
    property string btnColor: TovraStyle.pureWhite
    property string btnRolloverColor: btnColor
    property string btnTextColorActive: TovraStyle.pureBlack
    property string btnTextColorInactive: TovraStyle.middleGray
    property string borderColor: TovraStyle.darkerGray
    property int btnCustomFontWeight: Font.Normal
    property alias btnCustomFontSpacing: labelTxt.font.letterSpacing
    property real btnFixedWidth: 0
    property bool textBackgroundButton: false
    property string btnBorderColorPrimaryEnabled: TovraStyle.tovraOrange
    property string btnBorderColorEnabled: "#999"
    property string btnBorderColorDisabled: "#ccc"
    property bool hoverState: false
    // The "large" style's font and box: the message boxes' buttons are a size bigger.
    property real largeFontPoints: 15
    property real largeBoxHeight: 40

    readonly property bool hovered: hoverState

    signal clicked(string text)

    color: "transparent"
    height: visible ? outerborder.height + btnPadding() : 0
    width: fillParent && parent ? parent.width : outerborder.width

    Rectangle {
        id: outerborder
        objectName: "outerborder"
        anchors.centerIn: parent
        height: root.btnHeight()
        width: root.btnWidth()
        color: root.btnColor
        border.width: root.borderWidth(root.hovered)
        border.color: root.btnBorderColor()

        Rectangle {
            id: labelRect
            objectName: "labelRect"
            anchors.centerIn: parent
            width: labelRow.width
            height: labelRow.height
            color: root.textBackgroundButton ? root.btnColor : "transparent"

            Row {
                id: labelRow
                spacing: root.btnIconPadding()

                Image {
                    id: labelicon
                    objectName: "labelicon"
                    anchors.verticalCenter: parent.verticalCenter
                    source: root.iconSource()
                    Component.onCompleted: {
                        if (root.btnLabelIconHeight > 0 || root.btnLabelIconWidth > 0) {
                            height = root.btnLabelIconHeight;
                            width = root.btnLabelIconWidth;
                        }
                    }
                }

                Text {
                    id: labelTxt
                    objectName: "labelTxt"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.btnLabelText
                    font.family: root.fontName
                    font.pointSize: root.btnFontSize()
                    // A bold label wins over the custom weight, whichever binding runs last.
                    font.weight: root.boldText ? Font.Bold : root.btnCustomFontWeight
                    color: root.btnTextColor()
                }
            }
        }

        MouseArea {
            id: mouseArea
            objectName: "mouseArea"
            anchors.fill: parent
            enabled: root.enabled
            hoverEnabled: root.enabled
            cursorShape: root.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onContainsMouseChanged: root.hoverState = containsMouse
            onClicked: root.clicked(root.btnLabelText)
        }

        // Above the label and the mouse area; takes no input, so clicks reach the area below.
        Rectangle {
            id: overlay
            objectName: "overlay"
            anchors.fill: parent
            color: root.btnRolloverColor
            border.width: 0
            opacity: root.rolloverEnabled && root.hoverState ? 0.1 : 0
        }
    }

    function btnFontSize() {
        switch (style) {
        case "normal": return TovraStyle.fontSize(13);
        case "large": return TovraStyle.fontSize(largeFontPoints);
        case "login":
        case "video": return TovraStyle.fontSize(18);
        }
        return undefined;
    }

    function btnHeight() {
        switch (style) {
        case "normal": return TovraStyle.zoom(30);
        case "large": return TovraStyle.zoom(largeBoxHeight);
        case "login":
        case "video": return TovraStyle.zoom(40);
        }
        return undefined;
    }

    function btnPadding() {
        if (noBtnPadding)
            return TovraStyle.zoom(0);
        switch (style) {
        case "normal": return TovraStyle.zoom(10);
        case "large": return TovraStyle.zoom(20);
        case "login":
        case "video": return TovraStyle.zoom(0);
        }
        return undefined;
    }

    function btnTxtPadding() {
        switch (style) {
        case "normal": return TovraStyle.zoom(30);
        case "large":
        case "login":
        case "video": return TovraStyle.zoom(40);
        }
        return undefined;
    }

    function btnIconPadding() {
        switch (style) {
        case "normal": return TovraStyle.zoom(8);
        case "large":
        case "login":
        case "video": return TovraStyle.zoom(10);
        }
        return undefined;
    }

    function btnMinWidth() {
        switch (style) {
        case "normal": return TovraStyle.zoom(100);
        case "large": return TovraStyle.zoom(120);
        case "login": return TovraStyle.zoom(360);
        case "video": return TovraStyle.zoom(300);
        }
        return undefined;
    }

    function borderWidth(hoverState) {
        if (borderStyle === "none")
            return 0;
        if (borderStyle === "thin")
            return hoverState ? TovraStyle.zoom(2) : TovraStyle.zoom(1);
        switch (style) {
        case "normal": return hoverState ? TovraStyle.zoom(2.1) : TovraStyle.zoom(1.1);
        case "large":
        case "login":
        case "video": return hoverState ? TovraStyle.zoom(3.1) : TovraStyle.zoom(2.1);
        }
        return undefined;
    }

    // Fixed width, else the parent's width less a padding band each side, else the label's width
    // plus its side spaces but at least the style's minimum.
    function btnWidth() {
        if (btnFixedWidth !== 0)
            return btnFixedWidth;
        if (fillParent)
            return parent ? parent.width - 2 * btnPadding() : 0;
        var w = labelRect.width + 2 * btnTxtPadding();
        var min = btnMinWidth();
        return w < min ? min : w;
    }

    function btnBorderColor() {
        if (root.enabled)
            return root.primary ? btnBorderColorPrimaryEnabled : btnBorderColorEnabled;
        return btnBorderColorDisabled;
    }

    function btnTextColor() {
        return root.enabled ? btnTextColorActive : btnTextColorInactive;
    }

    function iconSource() {
        if (btnLabelIcon === "")
            return "";
        if (hovered)
            return btnLabelIcon.replace("_active", "_hover");
        if (root.enabled)
            return btnLabelIcon;
        return btnLabelIcon.replace("_active", "_inactive");
    }
}
