import QtQuick 2.9
import QtQuick.Controls 2.2
import QtGraphicalEffects 1.0
import com.tovra.files 1.0
import "../style.js" as TovraStyle

// The window-wide viewer of an image message: dims the window and shows the decoded picture that
// an image bubble stored in "imageserver" on a card, scaled down to fit the window, with name,
// size, a close button and open/save on hover. Only the close button closes it.
Rectangle {
    id: lightBoxRoot

    property string fileName: ""
    property string fileSize: ""
    property string fileUrl: ""
    property string fileKey: ""
    property string fileCloudName: ""

    // Loaded look (caption, buttons, transparent card) once a picture is Ready; the loading look
    // from the next Loading on.
    property bool __ready: false

    readonly property alias previewImage: previewImage
    readonly property alias outerRect: outerRect
    readonly property alias hoverItems: hoverItems
    readonly property alias rotatingCircle: rotatingCircle
    readonly property alias loadingAnimator: loadingAnimator
    readonly property alias contextMenu: contextMenu

    width: 1024
    height: 768
    color: "transparent"
    focus: true

    // Takes whatever the card does not, so nothing under the lightbox reacts.
    MouseArea {
        id: backdropArea
        objectName: "backdropArea"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onEntered: lightBoxRoot.forceActiveFocus()
        onWheel: wheel.accepted = true
    }

    Rectangle {
        objectName: "dimmer"
        width: parent.width
        height: parent.height
        anchors.centerIn: parent
        color: TovraStyle.blackBackground
        opacity: 0.3
        radius: 0
        border.width: 0
    }

    Rectangle {
        id: background
        objectName: "background"
        width: outerRect.width
        height: outerRect.height
        anchors.centerIn: parent
        color: "#cccccc"
        radius: TovraStyle.zoom(4)
        opacity: 1
        clip: true

        Rectangle {
            id: outerRect
            objectName: "outerRect"
            x: 0
            y: 0
            width: TovraStyle.zoom(300)
            height: TovraStyle.zoom(300)
            color: "white"
            border.color: "#cccccc"
            border.width: TovraStyle.zoom(0)
            radius: TovraStyle.zoom(4)

            Rectangle {
                id: innerRect
                objectName: "innerRect"
                anchors.centerIn: parent
                color: "transparent"
                radius: TovraStyle.zoom(4)

                Image {
                    id: previewImage
                    objectName: "previewImage"
                    anchors.centerIn: parent
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    source: ""
                    // Drawn through the rounded mask below; the software scene graph runs no
                    // shader effect, so there the picture draws itself.
                    visible: lightBoxRoot.GraphicsInfo.api === GraphicsInfo.Software

                    function adjustDims() {
                        innerRect.height = previewImage.height;
                        innerRect.width = previewImage.width;
                        outerRect.height = previewImage.height < TovraStyle.zoom(300)
                                ? TovraStyle.zoom(300) : previewImage.height;
                        outerRect.width = previewImage.width < TovraStyle.zoom(300)
                                ? TovraStyle.zoom(300) : previewImage.width;
                        previewImage.update();
                    }

                    onStatusChanged: {
                        if (status === Image.Loading) {
                            lightBoxRoot.showLoading();
                        } else if (status === Image.Ready) {
                            rotatingCircle.visible = false;
                            outerRect.color = "transparent";
                            loadingAnimator.stop();
                            if (previewImage.height > 360 || previewImage.width > 360)
                                TovraStyle.scaleImage(previewImage, tovraWindow.height - 50,
                                                      tovraWindow.width - 50);
                            lightBoxRoot.__ready = true;
                            adjustDims();
                        }
                    }
                }

                Rectangle {
                    id: mask
                    anchors.fill: previewImage
                    color: "black"
                    radius: 4
                    clip: true
                    visible: false
                }

                OpacityMask {
                    objectName: "maskedImage"
                    anchors.fill: mask
                    visible: !previewImage.visible
                    source: previewImage
                    maskSource: mask
                }
            }

            Item {
                id: hoverItems
                objectName: "hoverItems"
                anchors.fill: parent
                opacity: 0

                MouseArea {
                    objectName: "cardArea"
                    anchors.fill: parent
                    enabled: true
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onEntered: hoverItems.opacity = 1
                    onExited: hoverItems.opacity = 0
                }

                Rectangle {
                    id: bottomBand1
                    objectName: "bottomBand1"
                    width: parent.width
                    height: TovraStyle.zoom(20)
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    color: "#333333"
                    radius: TovraStyle.zoom(4)
                    visible: lightBoxRoot.__ready
                }

                Rectangle {
                    id: bottomBand2
                    objectName: "bottomBand2"
                    width: parent.width
                    height: TovraStyle.zoom(40)
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: TovraStyle.zoom(10)
                    color: "#333333"
                    visible: lightBoxRoot.__ready
                }

                Image {
                    id: closeBtn
                    objectName: "closeBtn"
                    anchors.top: parent.top
                    anchors.topMargin: 5
                    anchors.right: parent.right
                    anchors.rightMargin: 5
                    source: "qrc:/images/lightbox_close.png"

                    MouseArea {
                        objectName: "closeArea"
                        anchors.fill: parent
                        enabled: true
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onEntered: hoverItems.opacity = 1
                        onPressed: lightBoxRoot.close()
                    }
                }

                Image {
                    id: downloadBtn
                    objectName: "downloadBtn"
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 5
                    anchors.right: parent.right
                    anchors.rightMargin: 5
                    source: "qrc:/images/lightbox_download.png"
                    visible: lightBoxRoot.__ready

                    MouseArea {
                        objectName: "downloadArea"
                        anchors.fill: parent
                        enabled: true
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onEntered: hoverItems.opacity = 1
                        onPressed: contextMenu.open()
                    }

                    Menu {
                        id: contextMenu
                        objectName: "contextMenu"

                        MenuItem {
                            objectName: "openItem"
                            text: qsTr("Open")
                            onTriggered: tovraWindow.openFile(lightBoxRoot.fileCloudName,
                                                              lightBoxRoot.fileKey,
                                                              lightBoxRoot.fileName)
                        }
                        MenuItem {
                            objectName: "saveItem"
                            text: qsTr("Save as")
                            onTriggered: tovraWindow.downloadFile(lightBoxRoot.fileCloudName,
                                                                  lightBoxRoot.fileKey,
                                                                  lightBoxRoot.fileName)
                        }
                    }
                }

                Text {
                    id: fnameLbl
                    objectName: "fnameLbl"
                    anchors.left: parent.left
                    anchors.leftMargin: TovraStyle.zoom(10)
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 15
                    color: "#cccccc"
                    font.pointSize: TovraStyle.fontSize(12)
                    font.family: tovraWindow.fonts.osSemiBold.name
                    font.bold: true
                    textFormat: Text.PlainText
                    text: lightBoxRoot.fileName
                    visible: lightBoxRoot.__ready
                }

                Text {
                    id: fsizeLbl
                    objectName: "fsizeLbl"
                    anchors.left: fnameLbl.right
                    anchors.leftMargin: 10
                    anchors.verticalCenter: fnameLbl.verticalCenter
                    color: "#999999"
                    font.pointSize: TovraStyle.fontSize(12)
                    font.family: tovraWindow.fonts.osReg.name
                    textFormat: Text.PlainText
                    text: lightBoxRoot.fileSize
                    visible: lightBoxRoot.__ready
                }
            }

            Image {
                id: rotatingCircle
                objectName: "rotatingCircle"
                anchors.centerIn: parent
                source: "qrc:/images/lightbox_loading.png"
                visible: true

                Timer {
                    id: loadingAnimator
                    interval: 50
                    repeat: true
                    running: false
                    onTriggered: rotatingCircle.rotation += 30
                }
            }
        }
    }

    function showImage(name, key, size, url, cloudFileName) {
        fileName = name;
        fileKey = key;
        // A picture that an earlier one scaled down must start from its own size again.
        previewImage.width = undefined;
        previewImage.height = undefined;
        // Only a strict file id names a picture; anything else keeps the loading card.
        if (FileIdForm.isStrict(url)) {
            previewImage.source = "image://imageserver/" + url;
        } else {
            previewImage.source = "";
            showLoading();
        }
        fileSize = size;
        fileUrl = url;
        fileCloudName = cloudFileName;
        show();
    }

    function show() {
        lightBoxRoot.visible = true;
        lightBoxRoot.color = "#99999999";
        tovraWindow.dragDropArea.setBlocker("lightbox");
    }

    function close() {
        lightBoxRoot.visible = false;
        lightBoxRoot.color = "transparent";
        tovraWindow.dragDropArea.clearBlocker("lightbox");
        fileName = "";
        fileSize = "";
        fileUrl = "";
        previewImage.source = "";
        outerRect.width = TovraStyle.zoom(250);
        outerRect.height = TovraStyle.zoom(250);
        // A hidden card hears no exit: the next picture's controls would show unhovered.
        hoverItems.opacity = 0;
    }

    function showLoading() {
        outerRect.color = "white";
        rotatingCircle.visible = true;
        loadingAnimator.start();
        __ready = false;
    }
}
