import QtQuick 2.9
import QtQuick.Window 2.3
import QtQuick.Controls 2.2

// Each GallerySection*.qml is one column of widgets, laid out side by side.
Window {
    id: galleryWindow
    width: 1600
    height: 1400
    visible: true
    color: "#E8E8E8"
    title: "Widget gallery"

    Flickable {
        anchors.fill: parent
        contentWidth: sectionRow.width + 20
        contentHeight: sectionRow.height + 20
        ScrollBar.vertical: ScrollBar {}
        ScrollBar.horizontal: ScrollBar {}

        Row {
            id: sectionRow
            x: 10
            y: 10
            spacing: 20
            Repeater {
                model: gallerySections
                Loader { source: modelData }
            }
        }
    }
}
