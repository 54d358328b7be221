import QtQuick 2.15

// A page of the classic self-registration pager: as large as the pager's strip, under a black layer
// at the pager's page opacity. The pager's `view` and `itemModel` are reached by name, as its pages do.
Rectangle {
    color: "transparent"
    width: view.width
    height: view.height

    Rectangle {
        objectName: "dimmingLayer"
        width: view.width
        height: view.height
        color: "black"
        opacity: itemModel.itemOpacity
    }
}
