import QtQuick 2.9
import QtQuick.Controls 2.2
import "../style.js" as TovraStyle

// Single-choice drop-down whose own field filters the list while the user types. Items are
// [label, action] pairs; an empty action marks a heading that groups the items after it.
Rectangle {
    id: root

    property real maxHeight: 192
    // Own flag in place of Item.enabled: false only changes the arrow image.
    property bool enabled: true
    property bool highlighted: false
    property string selectedLabel: ""
    property string selectedAction: ""
    property bool noResults: false
    property bool expanded: false
    property var menuItems: [["", ""]]
    property ListModel filteredMenuItems: ListModel {}

    signal clicked(var arg)
    signal textFieldChanged(string text)
    signal textFieldFocusChanged(bool lineEditFocus)
    // Declared for screens that connect them; the component itself handles neither key.
    signal returnKeyPressed()
    signal escapeKeyPressed()

    width: outterRect.width
    height: outterRect.height
    color: "white"

    onTextFieldFocusChanged: highlighted = lineEditFocus

    MouseArea {
        anchors.fill: parent
        onClicked: filterInput.forceActiveFocus()
    }

    Rectangle {
        id: outterRect
        width: mainCol.width
        height: mainCol.height
        color: "white"

        Column {
            id: mainCol
            spacing: 5

            Rectangle {
                id: textHolder
                objectName: "textHolder"
                width: 395
                height: 40
                color: TovraStyle.pureWhite
                radius: TovraStyle.zoom(4)
                border.width: 1
                border.color: root.highlighted ? TovraStyle.tovraOrange : TovraStyle.lighterGray

                TextField {
                    id: filterInput
                    objectName: "filterInput"
                    anchors.left: parent.left
                    anchors.leftMargin: 15
                    anchors.right: parent.right
                    anchors.rightMargin: 60
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: 0
                    color: TovraStyle.darkText
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(15)
                    placeholderText: "Type to filter"
                    readOnly: !root.expanded
                    text: root.selectedLabel
                    background: Rectangle {
                        width: 0
                        border.width: 0
                        color: TovraStyle.pureWhite
                    }

                    onTextChanged: root.handleTextChange()
                    onActiveFocusChanged: root.handleFocusChange()
                    Keys.onReturnPressed: {
                        event.accepted = true;
                        root.chooseFirstItem();
                    }

                    // Takes every press, so the mouse never places the caret or selects text.
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onPressed: {
                            root.toggleMenu();
                            filterInput.forceActiveFocus();
                        }
                    }
                }

                Image {
                    id: clearArrow
                    objectName: "clearArrow"
                    width: TovraStyle.zoom(17)
                    height: TovraStyle.zoom(17)
                    anchors.left: filterInput.right
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    source: "qrc:/images/icon_inline_form_close_1x_active.png"
                    visible: filterInput.text !== "" && root.expanded

                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onPressed: filterInput.text = ""
                    }
                }

                Image {
                    id: dropdownArrow
                    objectName: "dropdownArrow"
                    width: TovraStyle.zoom(14)
                    height: TovraStyle.zoom(9)
                    anchors.left: clearArrow.right
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    source: root.enabled ? "qrc:/images/dropdown_tab_active.png"
                                         : "qrc:/images/dropdown_tab_inactive.svg"

                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onPressed: root.toggleMenu()
                    }
                }
            }

            Rectangle {
                id: listHolder
                objectName: "listHolder"
                width: textHolder.width
                height: root.listHeight()
                radius: 4
                border.width: 1
                border.color: TovraStyle.middleGray

                Text {
                    id: noResultsText
                    objectName: "noResultsText"
                    width: parent.width - 20
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: parent.top
                    anchors.topMargin: 5
                    anchors.bottom: parent.bottom
                    // The filter text may be a conversation name: escaped, so only our <b> is markup.
                    textFormat: Text.StyledText
                    text: "No items match <b>" + root.escapeMarkup(filterInput.text) + "</b>"
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(15)
                    visible: root.noResults && root.expanded
                }

                ListView {
                    id: repeaterItem
                    objectName: "repeaterItem"
                    anchors.fill: parent
                    anchors.leftMargin: 5
                    anchors.topMargin: 5
                    anchors.bottomMargin: 5
                    anchors.rightMargin: 4
                    clip: true
                    model: root.filteredMenuItems
                    visible: listHolder.height > 20
                    boundsBehavior: Flickable.StopAtBounds

                    ScrollBar.vertical: ScrollBar {
                        id: control
                        objectName: "control"
                        parent: listHolder
                        anchors.top: repeaterItem.top
                        anchors.bottom: repeaterItem.bottom
                        anchors.right: repeaterItem.right
                        anchors.rightMargin: 2
                        implicitWidth: TovraStyle.zoom(12)
                        leftPadding: TovraStyle.zoom(6)
                        rightPadding: TovraStyle.zoom(0)
                        contentItem: Rectangle {
                            implicitHeight: TovraStyle.zoom(50)
                            radius: TovraStyle.zoom(3)
                            color: TovraStyle.middleGray
                            visible: root.filteredMenuItems.count > 7
                        }
                    }

                    delegate: Rectangle {
                        id: singleItem
                        required property string label
                        required property string arg

                        width: repeaterItem.width
                        height: 26

                        Rectangle {
                            id: highlightRect
                            property bool heading: singleItem.arg === ""
                            x: 5
                            width: root.filteredMenuItems.count > 7 ? 370 : 381
                            height: 24
                            radius: 4
                            color: singleItem.arg === root.selectedAction ? "#FDE9CC" : TovraStyle.pureWhite

                            Text {
                                readonly property int offset: highlightRect.heading ? 0 : 9
                                x: offset
                                width: highlightRect.width - 2 * offset
                                // Labels are conversation names chosen by other people.
                                textFormat: Text.PlainText
                                text: singleItem.label
                                font.pointSize: TovraStyle.fontSize(15)
                                font.family: highlightRect.heading ? fonts.osBold.name : fonts.osReg.name
                                font.bold: highlightRect.heading
                                color: TovraStyle.darkerGray
                            }

                            MouseArea {
                                anchors.fill: parent
                                enabled: !highlightRect.heading
                                hoverEnabled: enabled
                                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                                onPressed: root.chooseRow(singleItem.label, singleItem.arg)
                                onEntered: highlightRect.color = "#FDE9CC"
                                onExited: highlightRect.color = TovraStyle.pureWhite
                            }
                        }
                    }
                }
            }
        }
    }

    function toggleMenu() {
        expanded = !expanded;
        if (!expanded && noResults)
            filterInput.text = "";
    }

    function updateMenuItems() {
        fillRows("", false);
        noResults = filteredMenuItems.count === 0;
        filterInput.text = selectedLabel;
        repeaterItem.forceLayout();
    }

    function listHeight() {
        if (!expanded)
            return 0;
        var n = filteredMenuItems.count;
        if (n === 0)
            return 30;
        if (n <= 6)
            return 26 * n + 10;
        return maxHeight;
    }

    // Rebuilds the rows from menuItems; with `filter`, keeps the labels that contain `text`
    // (case-insensitive) and the headings that still have an item under them.
    function fillRows(text, filter) {
        filteredMenuItems.clear();
        var needle = text.toLowerCase();
        var items = menuItems || [];
        for (var i = 0; i < items.length; ++i) {
            var item = items[i];
            if (!item || item.length < 2 || item[0] === undefined || item[0] === null
                    || item[1] === undefined || item[1] === null)
                continue;   // not a [label, action] pair
            var label = String(item[0]);
            var arg = String(item[1]);
            if (!filter || arg === "" || label.toLowerCase().indexOf(needle) !== -1)
                filteredMenuItems.append({ label: label, arg: arg });
        }
        if (!filter)
            return;
        var itemFollows = false;
        for (var r = filteredMenuItems.count - 1; r >= 0; --r) {
            if (filteredMenuItems.get(r).arg === "") {
                if (!itemFollows)
                    filteredMenuItems.remove(r);
                itemFollows = false;
            } else {
                itemFollows = true;
            }
        }
    }

    function handleTextChange() {
        if (!expanded) {
            noResults = false;
        } else {
            fillRows(filterInput.text, true);
            noResults = filteredMenuItems.count === 0 && filterInput.text !== "";
        }
        textFieldChanged(filterInput.text);
    }

    function handleFocusChange() {
        textFieldFocusChanged(filterInput.focus);
        if (filterInput.focus && !expanded) {
            expanded = true;
            fillRows("", false);
            noResults = filteredMenuItems.count === 0;
        }
    }

    function chooseRow(label, arg) {
        expanded = false;
        selectedLabel = label;
        filterInput.text = selectedLabel;
        selectedAction = arg;
        clicked(arg);
    }

    // Return: the row at index 1, the first item under the leading heading.
    function chooseFirstItem() {
        if (filteredMenuItems.count < 2) {
            noResults = true;
            return;
        }
        var row = filteredMenuItems.get(1);
        var label = row.label;
        var arg = row.arg;
        noResults = false;
        selectedLabel = label;
        selectedAction = arg;
        filterInput.text = selectedLabel;
        expanded = false;
        clicked(selectedAction);
    }

    function escapeMarkup(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                   .replace(/"/g, "&quot;");
    }
}
