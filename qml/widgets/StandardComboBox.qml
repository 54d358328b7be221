import QtQuick 2.9
import com.tovra.widgets 1.0
import "../style.js" as TovraStyle
import "DropDownItems.js" as DropDownItems

// Orange drop-down selector: shows the chosen label; its list opens below the box over the window.
Rectangle {
    id: root

    property bool enabled: true
    property alias expanded: itemsList.visible
    property var comboItems: [[]]
    property real selectedIndex: -1
    property real longestLine: TovraStyle.zoom(20)
    readonly property bool __boxHovered: boxMouseArea.containsMouse

    signal clicked(var arg)
    signal entered()
    signal exited()

    color: "transparent"
    width: currentItemRect.width
    height: currentItemRect.height + TovraStyle.zoom(10)

    FontMetrics {
        id: fontMetrics
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(13)
    }

    Rectangle {
        id: outerRect
        objectName: "outerRect"
        anchors.centerIn: parent
        width: currentItemRect.width
        height: currentItemRect.height
        color: "transparent"

        MouseArea {
            id: boxMouseArea
            objectName: "boxMouseArea"
            anchors.fill: parent
            hoverEnabled: true
            enabled: root.enabled && root.comboItems.length > 0
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: itemsList.visible = !itemsList.visible
            onEntered: root.entered()
            onExited: root.exited()
        }

        Rectangle {
            id: currentItemRect
            objectName: "currentItemRect"
            anchors.centerIn: parent
            height: TovraStyle.zoom(30)
            radius: TovraStyle.zoom(4)
            color: root.enabled ? TovraStyle.tovraOrange : TovraStyle.middleGray
            width: TovraStyle.zoom(40) + root.longestLine
                   + (dropdownArrow.visible ? dropdownArrow.width : -15)

            Rectangle {
                id: cornerFill
                objectName: "cornerFill"
                visible: itemsList.visible
                height: TovraStyle.zoom(6)
                width: currentItemRect.width
                anchors.bottom: parent.bottom
                color: TovraStyle.tovraOrange
            }

            Text {
                id: selectedItemTxt
                objectName: "selectedItemTxt"
                text: "Default"
                textFormat: Text.PlainText
                width: root.longestLine
                anchors.left: parent.left
                anchors.leftMargin: TovraStyle.zoom(10)
                anchors.verticalCenter: parent.verticalCenter
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(13)
                font.bold: false
                // A disabled box shows the inactive colour again, whatever hover left behind.
                color: !root.enabled ? TovraStyle.lighterGray
                                     : (root.__boxHovered ? TovraStyle.pureBlack : TovraStyle.darkText)
            }

            Image {
                id: dropdownArrow
                objectName: "dropdownArrow"
                width: TovraStyle.zoom(14)
                height: TovraStyle.zoom(9)
                anchors.right: parent.right
                anchors.rightMargin: TovraStyle.zoom(10)
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: TovraStyle.zoom(1)
                source: root.enabled ? "qrc:/images/dropdown_tab_active.png"
                                     : "qrc:/images/dropdown_tab_inactive.svg"
                sourceSize.width: TovraStyle.zoom(14)
                sourceSize.height: TovraStyle.zoom(9)
                visible: root.comboItems.length > 1
            }
        }

        DropDownList {
            id: itemsList
            objectName: "itemsList"
            controller: currentItemRect
            width: itemColumn.width
            height: itemColumn.height

            Column {
                id: itemColumn
                objectName: "itemColumn"

                Rectangle {
                    objectName: "separator"
                    height: 1
                    width: outerRect.width
                    color: TovraStyle.middleGray
                }

                Repeater {
                    model: root.comboItems

                    DropDownRow {
                        objectName: "row" + index
                        width: outerRect.width
                        isLast: index === root.comboItems.length - 1
                        label: modelData[0] ? modelData[0] : ""
                        checked: root.selectedIndex === index
                        clickable: root.enabled
                        visible: !modelData[3]
                        onPicked: {
                            itemsList.visible = !itemsList.visible;
                            root.selectedIndex = index;
                            selectedItemTxt.text = root.__label(modelData);
                            root.clicked(modelData[1]);
                        }
                    }
                }
            }
        }
    }

    function __label(entry) {
        return DropDownItems.label(entry);
    }

    function hideOptions() {
        itemsList.visible = false;
    }

    function getSelectedItemValue() {
        return DropDownItems.valueAt(comboItems, selectedIndex, null);
    }

    function selectItem(index) {
        var i = DropDownItems.clampIndex(comboItems, index);
        selectedIndex = i;
        var entry = comboItems[i];
        if (typeof entry !== "undefined" && typeof entry[0] !== "undefined")
            selectedItemTxt.text = __label(entry);
    }

    function loadItems() {
        var found = DropDownItems.scan(comboItems, fontMetrics, longestLine);
        if (found.selected > -1) {
            selectedItemTxt.text = __label(comboItems[found.selected]);
            selectedIndex = found.selected;
        }
        longestLine = found.longest;
    }
}
