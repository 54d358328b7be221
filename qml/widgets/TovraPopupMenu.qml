import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Window 2.3
import QtGraphicalEffects 1.0
import com.tovra.widgets 1.0
import "../style.js" as TovraStyle
import "DropDownItems.js" as DropDownItems

// Base of the option menus: a titled single-choice list with a caret, laid over the window.
// The root is only the point the caret's tip goes to; its `visible` opens and closes the menu.
Item {
    id: root

    property string title: ""
    property bool showSelected: true
    property alias controller: popup.controller
    property string alignment: "center"
    property bool callingTheme: false
    property var comboItems: [[]]
    property real selectedIndex: -1
    property real longestLine: TovraStyle.zoom(20)

    // Exposed for owners and tests that need the surface laid over the window.
    readonly property alias popupItem: popup

    signal clicked(var arg)

    visible: false

    FontMetrics {
        id: fontMetrics
        font.family: fonts.osSemiBold.name
        font.weight: Font.DemiBold
        font.pixelSize: root.callingTheme ? 13 : 11
    }

    TransientItem {
        id: popup
        objectName: "popup"

        property int caretIndent: 28

        parent: root.Window.window ? root.Window.window.contentItem : null
        width: menu.width
        height: menu.height
        visible: false
        z: 9999

        // A Binding element (not a plain binding) so that the surface hiding itself never cuts the link.
        Binding {
            target: popup
            property: "visible"
            value: root.visible
        }

        onVisibleChanged: {
            if (visible)
                updatePos();
            else if (root.visible)
                root.visible = false;   // closed by a press elsewhere: keep the root in step
        }

        Connections {
            target: popup.parent
            ignoreUnknownSignals: true
            function onWidthChanged() { popup.updatePos(); }
            function onHeightChanged() { popup.updatePos(); }
        }

        function updatePos() {
            if (!visible || !parent)
                return;
            var p = parent.mapFromItem(root, 0, 0);
            var x = p.x;
            if (root.alignment === "center")
                x -= width / 2;
            else if (root.alignment === "left")
                x -= caretIndent;
            else if (root.alignment === "right")
                x -= width - caretIndent;
            popup.x = x;
            popup.y = p.y;
        }

        MouseArea {
            objectName: "wheelCatcher"
            width: menu.width
            height: menu.height
            acceptedButtons: Qt.LeftButton
            onWheel: wheel.accepted = true

            DropShadow {
                anchors.fill: menu
                source: menu
                radius: 4
                transparentBorder: true
                color: "black"
                horizontalOffset: 0
                verticalOffset: 0
                visible: !root.callingTheme
            }

            Column {
                id: menu
                objectName: "menu"
                width: outerRect.width
                spacing: -1

                LayeredImage {
                    id: popupLip
                    objectName: "popupLip"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.horizontalCenterOffset: root.__caretOffset()
                    backgroundName: branding.hdrPopupMenuLipFillImgSrc
                    backgroundColor: branding.hdrPopupMenuHeaderBgColor
                    name: branding.hdrPopupMenuLipLineImgSrc
                    color: branding.hdrPopupMenuBorderColor
                    smooth: true
                    z: 1
                    visible: !root.callingTheme
                }

                Image {
                    id: popupLipCalling
                    objectName: "popupLipCalling"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.horizontalCenterOffset: root.__caretOffset()
                    source: "qrc:/images/ic-drop.png"
                    smooth: true
                    z: 1
                    visible: !popupLip.visible
                }

                Rectangle {
                    id: outerRect
                    objectName: "outerRect"
                    width: itemColumn.width + 2
                    height: itemColumn.height + 2
                    anchors.horizontalCenter: parent.horizontalCenter
                    border.width: 1
                    color: root.callingTheme ? "#070707" : branding.hdrPopupMenuHeaderBgColor
                    border.color: root.callingTheme ? headerColorPalette.primaryColor4
                                                    : branding.hdrPopupMenuBorderColor
                    radius: root.callingTheme ? 4 : 0

                    Column {
                        id: itemColumn
                        objectName: "itemColumn"
                        anchors.centerIn: parent
                        topPadding: TovraStyle.zoom(1)
                        width: root.__allowance() + root.longestLine

                        Item {
                            id: header
                            objectName: "header"
                            width: itemColumn.width
                            height: TovraStyle.zoom(40)

                            Text {
                                id: headerText
                                objectName: "headerText"
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.leftMargin: TovraStyle.zoom(10)
                                anchors.rightMargin: TovraStyle.zoom(10)
                                text: root.title
                                textFormat: Text.PlainText
                                font.family: fonts.osSemiBold.name
                                font.weight: Font.DemiBold
                                font.pixelSize: root.callingTheme ? 12 : 11
                                color: root.callingTheme ? "#9A9A9A" : branding.hdrPopupMenuHeaderTextColor
                                horizontalAlignment: root.callingTheme ? Text.AlignLeft : Text.AlignHCenter
                            }
                        }

                        Rectangle {
                            id: seperatorLine
                            objectName: "seperatorLine"
                            width: itemColumn.width
                            height: 1
                            color: branding.hdrPopupMenuItemSepColor
                        }

                        Flickable {
                            id: itemColumnFlick
                            objectName: "itemColumnFlick"
                            width: itemColumn.width
                            height: Math.min(itemColumnList.height, 285)
                            contentHeight: itemColumnList.height
                            flickableDirection: Flickable.VerticalFlick
                            interactive: height < contentHeight
                            clip: true

                            ScrollBar.vertical: ScrollBar {
                                id: scrollBar
                                anchors.right: parent.right
                                anchors.rightMargin: 4
                                active: true
                                visible: itemColumnFlick.movingVertically
                                width: TovraStyle.zoom(10)
                                contentItem: Rectangle {
                                    color: headerColorPalette.primaryColor6
                                    radius: TovraStyle.zoom(3)
                                }
                                leftInset: TovraStyle.zoom(4)
                                rightInset: TovraStyle.zoom(4)
                            }

                            Column {
                                id: itemColumnList
                                objectName: "itemColumnList"
                                width: itemColumnFlick.width
                                topPadding: root.callingTheme ? TovraStyle.zoom(10) : 0
                                bottomPadding: root.callingTheme ? TovraStyle.zoom(10) : 0

                                Repeater {
                                    id: comboItemsList
                                    model: root.comboItems

                                    Rectangle {
                                        id: comboItemRec
                                        objectName: "row" + index
                                        property bool hoverState: false
                                        readonly property bool isLast: index === root.comboItems.length - 1
                                        readonly property bool isSelected: root.selectedIndex === index

                                        width: itemColumnList.width
                                        height: isLast ? TovraStyle.zoom(33) : TovraStyle.zoom(30)
                                        visible: !modelData[3]
                                        color: root.callingTheme ? "transparent"
                                               : (hoverState ? branding.hdrPopupMenuItemOnBgColor
                                                             : branding.hdrPopupMenuItemBgColor)

                                        Rectangle {
                                            id: upperline
                                            objectName: "upperline"
                                            anchors.top: parent.top
                                            width: itemColumnList.width
                                            height: TovraStyle.zoom(1)
                                            color: root.callingTheme ? "transparent" : branding.hdrPopupMenuItemSepColor
                                            visible: index !== 0
                                        }

                                        Row {
                                            id: rowContent
                                            anchors.fill: parent
                                            leftPadding: TovraStyle.zoom(10)
                                            rightPadding: TovraStyle.zoom(10)
                                            spacing: TovraStyle.zoom(8)

                                            Item {
                                                id: callingThemeCheckmark
                                                objectName: "callingThemeCheckmark"
                                                width: TovraStyle.zoom(20)
                                                height: comboItemRec.height
                                                visible: root.callingTheme && root.showSelected

                                                Image {
                                                    anchors.centerIn: parent
                                                    anchors.verticalCenterOffset: -3
                                                    source: "qrc:/images/icon-check-mark.png"
                                                    visible: comboItemRec.isSelected
                                                }
                                            }

                                            Rectangle {
                                                id: checkmark
                                                objectName: "checkmark"
                                                width: TovraStyle.zoom(12)
                                                height: TovraStyle.zoom(12)
                                                radius: TovraStyle.zoom(12)
                                                anchors.verticalCenter: parent.verticalCenter
                                                color: "transparent"
                                                border.width: 1
                                                border.color: branding.hdrPopupMenuCheckOuterCircleColor
                                                visible: root.showSelected && !root.callingTheme

                                                Rectangle {
                                                    id: bullseye
                                                    objectName: "bullseye"
                                                    anchors.centerIn: parent
                                                    width: 6
                                                    height: 6
                                                    radius: 3
                                                    color: branding.hdrPopupMenuCheckInnerCircleColor
                                                    visible: comboItemRec.isSelected
                                                }
                                            }

                                            Text {
                                                id: linetxt
                                                objectName: "linetxt"
                                                width: rowContent.width - rowContent.leftPadding - rowContent.rightPadding
                                                       - (callingThemeCheckmark.visible ? callingThemeCheckmark.width + rowContent.spacing : 0)
                                                       - (checkmark.visible ? checkmark.width + rowContent.spacing : 0)
                                                anchors.verticalCenter: parent.verticalCenter
                                                anchors.verticalCenterOffset: comboItemRec.isLast ? TovraStyle.zoom(-2) : 0
                                                text: modelData[0] ? modelData[0] : ""
                                                // Labels can be device names or other outside text.
                                                textFormat: Text.PlainText
                                                horizontalAlignment: root.showSelected ? Text.AlignLeft : Text.AlignHCenter
                                                font.family: fonts.osSemiBold.name
                                                font.weight: Font.DemiBold
                                                font.pixelSize: root.callingTheme ? 13 : 11
                                                color: root.callingTheme ? "#9a9a9a"
                                                       : ((root.showSelected && comboItemRec.isSelected)
                                                          ? branding.hdrPopupMenuItemSelTextColor
                                                          : branding.hdrPopupMenuItemTextColor)
                                            }
                                        }

                                        MouseArea {
                                            objectName: "rowMouseArea"
                                            anchors.fill: parent
                                            hoverEnabled: true
                                            enabled: root.enabled
                                            onEntered: comboItemRec.hoverState = true
                                            onExited: comboItemRec.hoverState = false
                                            onClicked: root.__rowClicked(index)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    function __allowance() {
        if (!showSelected)
            return TovraStyle.zoom(20);
        return callingTheme ? TovraStyle.zoom(50) : TovraStyle.zoom(40);
    }

    function __caretOffset() {
        if (alignment === "left")
            return -(popup.width / 2 - popup.caretIndent);
        if (alignment === "right")
            return popup.width / 2 - popup.caretIndent;
        return 0;
    }

    function __rowClicked(index) {
        if (!root.enabled)
            return;
        selectedIndex = index;
        clicked(comboItems[index][1]);
    }

    function getSelectedItemValue() {
        return DropDownItems.valueAt(comboItems, selectedIndex, -1);
    }

    function selectItem(index) {
        selectedIndex = DropDownItems.clampIndex(comboItems, index);
    }

    function loadItems() {
        var found = DropDownItems.scan(comboItems, fontMetrics, headerText.implicitWidth);
        selectedIndex = found.selected;
        longestLine = found.longest;
    }
}
