import QtQuick 2.9

// Stand-in for the encrypted picture item, registered as AsyncImage 1.0: no decryption, `loaded`
// is set by the test. It paints as the real item does: light grey with the loading placeholder at
// its own size, and once loaded the picture stored in "imageserver" under source + "_360".
Rectangle {
    id: root

    property string name: ""
    property bool loading: false
    property bool loaded: false
    property string source: ""
    property string key: ""
    readonly property int status: loaded ? 1 : 0
    readonly property int paintHeight: height

    color: "lightgray"
    clip: true

    Image {
        objectName: "standInPicture"
        anchors.centerIn: parent
        source: root.loaded && root.source !== "" ? "image://imageserver/" + root.source + "_360"
                                                  : "qrc:/images/lightbox_loading.png"
    }
}
