import QtQuick 2.15

// The older sign-in and set-up screens' dark tiled backdrop.
Image {
    objectName: "backgroundImg"
    anchors.fill: parent
    source: "qrc:/images/tovra_backrground_dark_matrix.png"
    fillMode: Image.Tile
}
