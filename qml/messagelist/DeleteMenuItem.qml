import Qt.labs.platform 1.0

// A message menu's "&Delete Message" entry; the menu says when it shows and what it does.
MenuItem {
    objectName: "deleteItem"
    text: qsTr("&Delete Message")
}
