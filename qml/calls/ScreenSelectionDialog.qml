import QtQuick 2.9
import QtQuick.Controls 2.2
import "../style.js" as TovraStyle

// The chooser of what to share: one thumbnail per desktop and, where application sharing is on,
// one per application window. It records the choice on the call window and asks it to start the
// share; only its Cancel button, a share or the call window closes it.
Dialog {
    id: dialogRoot

    property int selectedScreenIndex: -1
    property int selectedAppIndex: -1

    width: 840
    height: 540
    x: (audioVideoWall.width - width) / 2
    y: (audioVideoWall.height - height) / 2
    title: qsTr("Choose a screen to share")
    modal: true
    closePolicy: Popup.NoAutoClose
    font.family: fonts.osReg.name

    // Every opening starts unselected, so Share Screen acts only on a thumbnail of this opening.
    onAboutToShow: {
        selectedScreenIndex = -1;
        selectedAppIndex = -1;
    }

    // The dialog sizes its content item to the room between the header and the footer.
    contentItem: Column {
        Rectangle {
            width: parent.width
            height: parent.height
            color: TovraStyle.pureWhite

            ScrollView {
                id: scrollView
                objectName: "scrollView"
                anchors.fill: parent
                clip: true
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                Flow {
                    id: desktopsFlow
                    objectName: "desktopsFlow"
                    width: scrollView.availableWidth
                    padding: 20
                    spacing: 0

                    Repeater {
                        id: repeater
                        objectName: "repeater"
                        model: screenCaptureImageProvider.numImages

                        Item {
                            objectName: "desktopEntry" + index
                            width: 370
                            height: 250

                            Rectangle {
                                id: highlightRectangle
                                objectName: "highlightRectangle"
                                visible: dialogRoot.selectedScreenIndex === index
                                color: TovraStyle.tovraOrange
                                radius: 4
                                anchors.centerIn: screenImage
                                width: screenImage.sourceSize.width + 20
                                height: screenImage.sourceSize.height + 20
                            }

                            Image {
                                id: screenImage
                                objectName: "screenImage"
                                width: 250
                                height: 150
                                anchors.horizontalCenter: parent.horizontalCenter
                                anchors.top: parent.top
                                anchors.topMargin: 10
                                fillMode: Image.Pad
                                cache: false
                                source: "image://screencapture/" + index

                                MouseArea {
                                    objectName: "screenMouseArea"
                                    anchors.fill: parent
                                    onClicked: dialogRoot.__selectScreen(index)
                                    onDoubleClicked: {
                                        dialogRoot.__selectScreen(index);
                                        dialogRoot.__share();
                                    }
                                }
                            }

                            Rectangle {
                                id: captionBackground
                                objectName: "captionBackground"
                                visible: dialogRoot.selectedScreenIndex === index
                                color: TovraStyle.tovraOrange
                                height: 22
                                radius: 11
                                width: caption.width + 40
                                anchors.centerIn: caption
                            }

                            Text {
                                id: caption
                                objectName: "caption"
                                anchors.horizontalCenter: parent.horizontalCenter
                                anchors.top: screenImage.bottom
                                anchors.topMargin: 22
                                text: qsTr("Desktop %L1").arg(index + 1)
                                font.family: fonts.osReg.name
                                font.pixelSize: 14
                                font.bold: true
                            }
                        }
                    }

                    Repeater {
                        id: appsRepeater
                        objectName: "appsRepeater"
                        model: appCaptureImageProvider.numImages

                        Item {
                            objectName: "appEntry" + index
                            width: 370
                            height: 250
                            visible: tovraSettings.isApplicationSharingEnabled

                            Rectangle {
                                id: appsHighlightRectangle
                                objectName: "appsHighlightRectangle"
                                visible: dialogRoot.selectedAppIndex === index
                                color: TovraStyle.tovraOrange
                                radius: 4
                                anchors.centerIn: appImage
                                width: appImage.sourceSize.width + 20
                                height: appImage.sourceSize.height + 20
                            }

                            Image {
                                id: appImage
                                objectName: "appImage"
                                width: 250
                                height: 150
                                anchors.horizontalCenter: parent.horizontalCenter
                                anchors.top: parent.top
                                anchors.topMargin: 10
                                fillMode: Image.Pad
                                cache: false
                                source: "image://appcapture/" + index

                                MouseArea {
                                    objectName: "appMouseArea"
                                    anchors.fill: parent
                                    onClicked: dialogRoot.__selectApp(index)
                                    onDoubleClicked: {
                                        dialogRoot.__selectApp(index);
                                        dialogRoot.__share();
                                    }
                                }
                            }

                            Rectangle {
                                id: appCaptionBackground
                                objectName: "appCaptionBackground"
                                visible: dialogRoot.selectedAppIndex === index
                                color: TovraStyle.tovraOrange
                                height: 22
                                radius: 11
                                width: appCaption.width + 40
                                anchors.centerIn: appCaption
                            }

                            // Window titles come from other programs: shown as text, never markup.
                            Text {
                                id: appCaption
                                objectName: "appCaption"
                                width: 250
                                anchors.horizontalCenter: parent.horizontalCenter
                                anchors.top: appImage.bottom
                                anchors.topMargin: 22
                                text: appCaptureImageProvider.name(index)
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignHCenter
                                elide: Text.ElideRight
                                font.family: fonts.osReg.name
                                font.pixelSize: 14
                                font.bold: true
                            }
                        }
                    }
                }
            }
        }
    }

    footer: DialogButtonBox {
        id: buttonBox
        objectName: "buttonBox"
        alignment: Qt.AlignRight

        Button {
            id: shareButton
            objectName: "shareScreenButton"
            text: qsTr("Share Screen")
            enabled: dialogRoot.selectedScreenIndex >= 0 || dialogRoot.selectedAppIndex >= 0
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }

        Button {
            id: cancelButton
            objectName: "cancelButton"
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }

        onAccepted: dialogRoot.__share()
        onRejected: dialogRoot.close()
    }

    function __selectScreen(index) {
        selectedAppIndex = -1;
        selectedScreenIndex = index;
    }

    function __selectApp(index) {
        selectedScreenIndex = -1;
        selectedAppIndex = index;
    }

    // A desktop choice wins over an application one.
    function __share() {
        if (selectedScreenIndex >= 0) {
            audioVideoWall.sharedScreenIndex = selectedScreenIndex;
            audioVideoWall.appSharingRequest = false;
        } else {
            audioVideoWall.sharedScreenIndex = selectedAppIndex;
            audioVideoWall.appSharingRequest = true;
        }
        audioVideoWall.startScreenSharing();
        close();
    }
}
