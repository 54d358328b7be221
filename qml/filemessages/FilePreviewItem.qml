import QtQuick 2.9

// The preview row of the image and screenshot bubbles, shown for image messages: the clipped
// preview, with 60 px more beside a picture of 75 px or less. Items given to it go beside the
// preview; `decoration` goes onto the picture.
Rectangle {
    id: row

    property alias previewWidth: container.previewWidth
    property alias previewHeight: container.previewHeight
    property alias previewSource: container.previewSource
    property alias menuHovered: container.menuHovered
    property alias decoration: container.decoration

    readonly property alias container: container
    readonly property alias previewImage: container.previewImage
    readonly property alias busy: container.busy

    objectName: "fileItemPreviewable"
    height: previewHeight
    width: container.width > 75 ? container.width : container.width + 60
    color: "transparent"
    visible: msgType === 3 && basicType === "image"

    FilePreviewContainer {
        id: container
        objectName: "previewImageContainer"
    }
}
