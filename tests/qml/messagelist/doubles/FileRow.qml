import QtQuick 2.9

// A file or image row for the list's tests: the two update calls the delegate makes after
// loading, and what they stored.
Rectangle {
    id: row
    objectName: "fileRow"

    property string fileType: "file"
    property bool isScreenshot: false

    width: listView.width
    height: 30
    color: "#EEF5EE"

    function updateFileType(newFileType) { fileType = newFileType; }
    function updateIsScreenshot(flag) { isScreenshot = flag; }
}
