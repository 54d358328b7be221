import QtQuick 2.9
import QtQuick.Controls 2.2
import com.tovra.widgets 1.0
import "../style.js" as TovraStyle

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

        TransientItem {
            id: itemsList
            objectName: "itemsList"
            parent: tovraWindow.contentItem
            controller: currentItemRect
            visible: false
            z: 9999
            width: itemColumn.width
            height: Math.min(itemColumn.height + 1, 300)

            // A Binding element so that the list hiding itself never cuts the link to the menu.
            Binding {
                target: itemsList
                property: "visible"
                value: root.visible
            }

            onVisibleChanged: {
                var p = tovraWindow.contentItem.mapFromItem(currentItemRect, 0, currentItemRect.height);
                x = p.x;
                y = p.y;
                root.visible = visible;
            }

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

                            Rectangle {
                                id: row
                                objectName: "row" + index
                                property bool hovered: false
                                readonly property bool isLast: index === root.comboItems.length - 1

                                color: "transparent"
                                width: currentItemRect.width
                                height: isLast ? TovraStyle.zoom(33) : TovraStyle.zoom(30)
                                visible: !modelData[3]

                                Rectangle {
                                    id: upperline
                                    objectName: "upperline"
                                    anchors.top: parent.top
                                    height: TovraStyle.zoom(26)
                                    width: currentItemRect.width
                                    color: row.hovered ? TovraStyle.middleGray : TovraStyle.tovraOrange
                                }

                                Rectangle {
                                    id: lowerline
                                    objectName: "lowerline"
                                    anchors.top: upperline.bottom
                                    anchors.topMargin: row.isLast ? TovraStyle.zoom(-5) : TovraStyle.zoom(-8)
                                    height: TovraStyle.zoom(12)
                                    width: currentItemRect.width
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
                                    text: modelData[0] ? modelData[0] : ""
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
                                    visible: root.showSelected && root.selectedIndex === index
                                }

                                MouseArea {
                                    objectName: "rowMouseArea"
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    enabled: root.enabled
                                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                                    onEntered: row.hovered = true
                                    onExited: row.hovered = false
                                    onClicked: {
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
    }

    function getSelectedItemValue() {
        if (!(selectedIndex > -1))
            return -1;
        var entry = comboItems[selectedIndex];
        if (typeof entry === "undefined")
            return -1;
        return entry[1];
    }

    function selectItem(index) {
        selectedIndex = index > comboItems.length ? 0 : index;
    }

    function loadItems() {
        var longest = headerText.width;
        selectedIndex = -1;
        for (var i = 0; i < comboItems.length; ++i) {
            var entry = comboItems[i];
            if (entry[2] === true)
                selectedIndex = i;
            var w = fontMetrics.boundingRect(entry[0] ? String(entry[0]) : "").width;
            if (w > longest)
                longest = w;
        }
        longestLine = Math.ceil(longest);
    }
}
