import Qt.labs.platform 1.0

// A message menu's "&Recall Message" entry; the menu says when it shows and what it does.
MenuItem {
    objectName: "recallItem"
    text: qsTr("&Recall Message")
}
