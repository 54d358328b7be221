import QtQuick 2.9
import AsyncImage 1.0
import com.tovra.files 1.0

// The clipped preview of the image and screenshot bubbles: the decrypted picture, its sides within
// 360 px, a busy indicator until it is decoded, and a press on it opens the window's lightbox with
// the row's file. Roles are read by name from the row. Items given to it go onto the picture,
// between its press area and the busy indicator.
Rectangle {
    id: container

    property real previewWidth: 0
    property real previewHeight: 0
    property string previewSource: ""
    // While the pointer is on the bubble's menu button the picture takes no press.
    property bool menuHovered: false

    readonly property alias previewImage: previewImage
    readonly property alias busy: busy

    default property alias decoration: previewImage.data

    width: previewImage.width
    height: previewHeight
    clip: true
    visible: basicType === "image"

    AsyncImage {
        id: previewImage
        objectName: "previewImage"
        anchors.top: parent.top
        anchors.left: parent.left
        height: container.previewHeight
        width: container.fitWidth(container.previewWidth, container.previewHeight)
        key: typeof filepreviewkey === "string" ? filepreviewkey : ""
        // Only a strict file id names a preview; anything else keeps the placeholder.
        source: FileIdForm.isStrict(container.previewSource) ? container.previewSource : ""
        enabled: !container.menuHovered

        onLoadedChanged: {
            if (loaded) {
                busy.playing = false;
                busy.visible = false;
            }
        }

        MouseArea {
            objectName: "previewArea"
            anchors.fill: parent
            enabled: true
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            cursorShape: Qt.PointingHandCursor
            onPressed: container.openLightbox()
        }

        AnimatedImage {
            id: busy
            objectName: "busy"
            // Above whatever the bubble puts onto the picture.
            z: 1
            anchors.centerIn: parent
            source: "qrc:/images/accountspinner.gif"
            playing: true
            visible: true
        }
    }

    // Bounded by width only: the model already fits both sides within 360 px.
    function fitWidth(w, h) {
        if (h > 360 || w > 360)
            return h < w ? 360 : w / h * 360;
        return w;
    }

    function openLightbox() {
        console.log("lightbox mouse has been pressed");
        tovraWindow.lightBox.showImage(fileName, filekey, hrFileSize, previewImg, cloudFileName);
    }
}
