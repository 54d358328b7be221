import QtQuick 2.9
import QtQuick.Window 2.3
import QtQuick.Controls 2.2

// Each GallerySection*.qml is one column of widgets, laid out side by side. A section says with
// its `statesSet` when its widgets have reached the states it shows; `statesSet` here is all of them.
Window {
    id: galleryWindow
    width: 1600
    height: 1400
    visible: true
    color: "#E8E8E8"
    title: "Widget gallery"

    property bool statesSet: false

    function updateStatesSet() {
        for (var i = 0; i < sections.count; ++i) {
            var loader = sections.itemAt(i);
            if (!loader || !loader.statesSet)
                return;
        }
        statesSet = sections.count === gallerySections.length;
    }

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
                id: sections
                model: gallerySections
                Loader {
                    source: modelData
                    readonly property bool statesSet: status === Loader.Ready
                                                      && (item.statesSet === undefined || item.statesSet)
                    onStatesSetChanged: galleryWindow.updateStatesSet()
                }
                onItemAdded: galleryWindow.updateStatesSet()
            }
        }
    }
}
