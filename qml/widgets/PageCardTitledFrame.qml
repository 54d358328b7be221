import QtQuick 2.15

// A PageCardFrame with the page's title at its top; the page's texts anchor to `heading`.
PageCardFrame {
    id: root

    property alias title: heading.text
    property alias heading: heading

    objectName: "innerRectangle"

    PageCardTitle {
        id: heading
        objectName: "header"
    }
}
