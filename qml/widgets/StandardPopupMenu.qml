import QtQuick 2.9
import QtQuick.Controls 2.2
import com.tovra.widgets 1.0
import "../style.js" as TovraStyle
import "DropDownItems.js" as DropDownItems

// Orange title bar with a single-choice list dropping down below it, laid over the window.
Rectangle {
    id: root

    property bool enabled: true
    property string title: "Title"
    property bool showSelected: true
    property var comboItems: [[]]
    property real selectedIndex: -1
    property real longestLine: TovraStyle.zoom(20)

    readonly property alias listItem: itemsList

    signal clicked(var arg)
    signal entered()
    signal exited()

    visible: false
    color: "transparent"
    width: currentItemRect.width
    height: currentItemRect.height + TovraStyle.zoom(10)

    // Sized like StandardComboBox around its title bar; the rows' logic is DropDownItems.js.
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
        height: currentItemRect.height + itemsList.height
        color: "transparent"
        visible: root.visible

        MouseArea {
            objectName: "titleMouseArea"
            anchors.fill: parent
            hoverEnabled: true
            enabled: root.enabled && root.comboItems.length > 0
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onEntered: root.entered()
            onExited: root.exited()
        }

        Rectangle {
            id: currentItemRect
            objectName: "currentItemRect"
            anchors.centerIn: parent
            height: TovraStyle.zoom(30)
            width: TovraStyle.zoom(40) + root.longestLine
            radius: TovraStyle.zoom(4)
            color: root.enabled ? TovraStyle.tovraOrange : TovraStyle.middleGray
            visible: root.visible && root.title !== ""

            Rectangle {
                id: cornerFill
                objectName: "cornerFill"
                height: TovraStyle.zoom(6)
                width: currentItemRect.width
                anchors.bottom: parent.bottom
                color: TovraStyle.tovraOrange
            }

            Text {
                id: headerText
                objectName: "headerText"
                anchors.left: parent.left
                anchors.leftMargin: TovraStyle.zoom(10)
                anchors.verticalCenter: parent.verticalCenter
                text: root.title
                textFormat: Text.PlainText
                font.family: fonts.osReg.name
                font.bold: true
                font.pointSize: TovraStyle.fontSize(11)
                color: root.enabled ? TovraStyle.darkText : TovraStyle.lighterGray
            }
        }

        DropDownList {
            id: itemsList
            objectName: "itemsList"
            controller: currentItemRect
            width: itemColumn.width
            height: Math.min(itemColumn.height + 1, 300)

            // A Binding element so that the list hiding itself never cuts the link to the menu.
            Binding {
                target: itemsList
                property: "visible"
                value: root.visible
            }

            onVisibleChanged: root.visible = visible

            Column {
                anchors.fill: parent

                Rectangle {
                    id: seperatorLine
                    objectName: "seperatorLine"
                    height: 1
                    width: parent.width
                    color: TovraStyle.middleGray
                }

                ScrollView {
                    id: scrollView
                    objectName: "scrollView"
                    visible: true
                    width: currentItemRect.width
                    height: itemsList.height - 1
                    contentWidth: itemColumn.width
                    contentHeight: itemColumn.height
                    clip: true

                    // Wheel turns over the list never reach the window beneath.
                    MouseArea {
                        anchors.fill: parent
                        propagateComposedEvents: false
                        onWheel: wheel.accepted = true
                    }

                    Column {
                        id: itemColumn
                        objectName: "itemColumn"

                        Repeater {
                            model: root.comboItems

                            DropDownRow {
                                objectName: "row" + index
                                width: currentItemRect.width
                                isLast: index === root.comboItems.length - 1
                                label: modelData[0] ? modelData[0] : ""
                                checked: root.showSelected && root.selectedIndex === index
                                clickable: root.enabled
                                visible: !modelData[3]
                                onPicked: {
                                    root.selectedIndex = index;
                                    root.clicked(modelData[1]);
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    function getSelectedItemValue() {
        return DropDownItems.valueAt(comboItems, selectedIndex, -1);
    }

    function selectItem(index) {
        selectedIndex = DropDownItems.clampIndex(comboItems, index);
    }

    function loadItems() {
        var found = DropDownItems.scan(comboItems, fontMetrics, headerText.width);
        selectedIndex = found.selected;
        longestLine = found.longest;
    }
}
