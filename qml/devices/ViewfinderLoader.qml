import QtQuick 2.15

// The QR viewfinder of a scanning page, made when the page is: it shows and scans as the page
// says, and hands each code it reads on as tagFound.
Loader {
    id: root

    // The side of the square guide and of the loading picture.
    property int guideSize: 300
    property bool shown: false
    property bool scanning: false

    signal tagFound(string tag)

    objectName: "viewfinder"
    anchors.fill: parent
    source: "QrViewfinder.qml"

    onLoaded: {
        item.guideSize = root.guideSize;
        item.loadingSize = root.guideSize;
    }

    Binding { target: root.item; property: "shown"; value: root.shown }
    Binding { target: root.item; property: "scanning"; value: root.scanning }
    Connections {
        target: root.item
        function onTagFound(tag) { root.tagFound(tag); }
    }
}
