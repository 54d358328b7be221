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

                        CaptureEntry {
                            objectName: "desktopEntry" + index
                            selected: dialogRoot.selectedScreenIndex === index
                            imageSource: "image://screencapture/" + index
                            caption.text: qsTr("Desktop %L1").arg(index + 1)
                            onClicked: dialogRoot.__selectScreen(index)
                            onDoubleClicked: {
                                dialogRoot.__selectScreen(index);
                                dialogRoot.__share();
                            }
                        }
                    }

                    Repeater {
                        id: appsRepeater
                        objectName: "appsRepeater"
                        model: appCaptureImageProvider.numImages

                        CaptureEntry {
                            objectName: "appEntry" + index
                            visible: tovraSettings.isApplicationSharingEnabled
                            selected: dialogRoot.selectedAppIndex === index
                            imageSource: "image://appcapture/" + index
                            // Window titles come from other programs: shown as text, never markup.
                            caption.width: 250
                            caption.text: appCaptureImageProvider.name(index)
                            caption.textFormat: Text.PlainText
                            caption.horizontalAlignment: Text.AlignHCenter
                            caption.elide: Text.ElideRight
                            onClicked: dialogRoot.__selectApp(index)
                            onDoubleClicked: {
                                dialogRoot.__selectApp(index);
                                dialogRoot.__share();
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
