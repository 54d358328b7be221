import QtQuick 2.9
import "qrc:/calls"

// The call control bar in its states (full and compact), the device pickers with their menus open
// (shown as if the settings flag were on) and the screen chooser with thumbnails of two desktops and
// two application windows.
Column {
    id: section
    spacing: 16
    width: 920

    readonly property bool statesSet: chooser.dialog.opened && appChooser.dialog.opened && devicesOpened

    property bool devicesOpened: false

    Text { text: "CallControlsRect"; font.bold: true; font.pixelSize: 16 }

    Flow {
        width: section.width
        spacing: 16

        CallBarGalleryFrame { caption: "Connected, all off" }
        CallBarGalleryFrame {
            caption: "Muted, camera on"
            Component.onCompleted: { wall.muteState = "on"; wall.videoState = "on"; }
        }
        CallBarGalleryFrame {
            caption: "On hold"
            Component.onCompleted: { wall.onHoldState = "on"; wall.muteState = "on"; }
        }
        CallBarGalleryFrame {
            caption: "Ringing (not connected), another participant shares"
            Component.onCompleted: { wall.connected = false; wall.remoteSharingScreen = true; }
        }
        CallBarGalleryFrame {
            caption: "Mini, not sharing"
            mini: true
        }
        CallBarGalleryFrame {
            caption: "Mini, sharing, muted"
            mini: true
            Component.onCompleted: { wall.sharingScreen = true; wall.muteState = "on"; }
        }
    }

    Text { text: "DeviceSelectionControls (camera, microphone and speaker menus open)"; font.bold: true }

    Rectangle {
        width: section.width
        height: 230
        color: "#070707"

        Row {
            x: 20
            y: 20
            spacing: 120

            DeviceSelectionControls { id: cameraRow }
            DeviceSelectionControls { id: microphoneRow }
            DeviceSelectionControls { id: speakerRow }
        }
    }

    CallChooserGalleryFrame {
        id: chooser
        caption: "Screen chooser: a landscape and a portrait desktop, Desktop 1 chosen"
    }

    CallChooserGalleryFrame {
        id: appChooser
        caption: "Screen chooser scrolled to the application windows, the long-named one chosen"
    }

    function find(node, name) {
        var below = node.data !== undefined ? node.data : [];
        for (var i = 0; i < below.length; ++i) {
            var child = below[i];
            if (child.objectName === name)
                return child;
            var found = find(child, name);
            if (found)
                return found;
        }
        return null;
    }

    function openMenu(row, name) {
        var menu = find(row, name);
        menu.refresh();
        menu.visible = true;
    }

    Timer {
        // After the section is laid out, so the menus open at their buttons.
        interval: 0
        running: true
        onTriggered: {
            avDeviceSelectionHelper.availableCameras = ["/dev/video0", "/dev/video2"];
            avDeviceSelectionHelper.cameraDescriptions = ["Integrated Camera", "USB HD Webcam"];
            avDeviceSelectionHelper.selectedCamera = "/dev/video2";
            avDeviceSelectionHelper.availableMicrophones = ["Headset Microphone", "Built-in Microphone Array"];
            avDeviceSelectionHelper.defaultMicrophone = "Built-in Microphone Array";
            avDeviceSelectionHelper.availableSpeakers = ["Headset", "Speakers (HD Audio)", "HDMI Output"];
            avDeviceSelectionHelper.defaultSpeaker = "Speakers (HD Audio)";
            section.openMenu(cameraRow, "cameraSelectionMenu");
            section.openMenu(microphoneRow, "microphoneSelectionMenu");
            section.openMenu(speakerRow, "speakerSelectionMenu");
            section.devicesOpened = true;

            tovraSettings.isApplicationSharingEnabled = true;
            screenCaptureImageProvider.stage([{ width: 1920, height: 1080 }, { width: 1080, height: 1920 }]);
            appCaptureImageProvider.stage([{ name: "Quarterly planning - Spreadsheet", id: 1 },
                                           { name: "Release notes for the next version of the product.txt - Editor", id: 2 }]);
            screenCaptureImageProvider.refresh();
            appCaptureImageProvider.refresh();
            chooser.dialog.open();
            chooser.dialog.selectedScreenIndex = 0;
            appChooser.dialog.open();
            appChooser.dialog.selectedAppIndex = 1;
            section.find(appChooser.dialog.contentItem, "scrollView").contentItem.contentY = 250;
        }
    }
}
