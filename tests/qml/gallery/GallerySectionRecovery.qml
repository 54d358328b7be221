import QtQuick 2.15
import TovraTest 1.0
import "qrc:/devices"

// Devices and recovery: the recovery key save and scan screens (a key's code live in the
// viewfinder, the manual entry half typed), the other-device scanner with a link code in view, and
// the device manager with three devices. Sign-in screens at half size, drawers at 0.6.
Item {
    id: section
    width: grid.width
    height: grid.height

    readonly property string key: "0123456789ABCDEFGHJKMNPQRSTVWXYZ0123456789ABCDEFGHJK"
    readonly property string displayKey: "0123 4567 89AB CDEF GHJK MNPQ RSTV WXYZ 0123 4567 89AB CDEF GHJK "

    property var keyImage: null
    property var linkImage: null
    readonly property bool statesSet: keyImage !== null && linkImage !== null && scanCamera.framesSent > 0
                                      && typedCamera.framesSent > 0 && linkCamera.framesSent > 0
                                      && managerFrame.ready

    component Caption: Text {
        font.bold: true
    }

    // A code the way the other side shows it, grabbed once drawn for the synthetic cameras.
    component CodePicture: Rectangle {
        id: picture
        property string text: ""
        signal grabbed(var image)
        width: 200
        height: 200
        color: "white"
        QRCode {
            id: code
            anchors.centerIn: parent
            width: 170
            height: 170
            value: picture.text
            level: "M"
        }
        Timer {
            interval: 50
            running: true
            repeat: true
            onTriggered: {
                if (picture.grabToImage(function (result) { picture.grabbed(result.image); }))
                    stop();
            }
        }
    }

    CodePicture { x: -1000; text: section.key; onGrabbed: section.keyImage = image }
    CodePicture { x: -1000; text: "7K2MQ9PX4R8TVW3YZ5N6"; onGrabbed: section.linkImage = image }

    SyntheticCamera { id: scanCamera; image: section.keyImage }
    SyntheticCamera { id: typedCamera; image: section.keyImage }
    SyntheticCamera { id: linkCamera; image: section.linkImage }

    // Items and the objects declared beside them (the scanners' filters).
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

    // The viewfinder shows the camera's frames; the filter is off, so the screen stays up.
    function feed(screen, camera) {
        find(screen, "zxingFilter").active = false;
        camera.target = find(screen, "videoOutput");
    }

    Grid {
        id: grid
        columns: 2
        spacing: 16

        Column {
            spacing: 4
            Caption { text: "RecoveryKeySave: new registration" }
            Item {
                width: 510; height: 338; clip: true
                RecoveryKeySave {
                    width: 1020; height: 675; scale: 0.5; transformOrigin: Item.TopLeft
                    Component.onCompleted: show(section.key, section.displayKey, false)
                }
            }
        }

        Column {
            spacing: 4
            Caption { text: "RecoveryKeySave: migration, key saved, completing" }
            Item {
                width: 510; height: 338; clip: true
                RecoveryKeySave {
                    id: completing
                    width: 1020; height: 675; scale: 0.5; transformOrigin: Item.TopLeft
                    Component.onCompleted: {
                        show(section.key, section.displayKey, true);
                        section.find(completing, "saveButton").enabled = false;
                    }
                }
            }
        }

        Column {
            spacing: 4
            Caption { text: "RecoveryKeyScan: the key's code in the viewfinder" }
            Item {
                width: 510; height: 338; clip: true
                RecoveryKeyScan {
                    id: scanScreen
                    width: 1020; height: 675; scale: 0.5; transformOrigin: Item.TopLeft
                    backBtnEnable: true
                    Component.onCompleted: {
                        show();
                        section.feed(scanScreen, scanCamera);
                    }
                }
            }
        }

        Column {
            spacing: 4
            Caption { text: "RecoveryKeyScan: entering the key by hand" }
            Item {
                width: 510; height: 338; clip: true
                RecoveryKeyScan {
                    id: typedScreen
                    width: 1020; height: 675; scale: 0.5; transformOrigin: Item.TopLeft
                    backBtnEnable: true
                    Component.onCompleted: {
                        show();
                        section.feed(typedScreen, typedCamera);
                        section.find(typedScreen, "manualKeyEntry").visible = true;
                        section.find(typedScreen, "entryInput").text = "0123456789ABCDEFGHJK";
                    }
                }
            }
        }

        Column {
            spacing: 4
            Caption { text: "AddOtherDevice: a link code in view" }
            Item {
                width: 393; height: 405; clip: true
                AddOtherDevice {
                    id: scanner
                    width: 655; height: 675; scale: 0.6; transformOrigin: Item.TopLeft
                    Component.onCompleted: {
                        visible = true;
                        x = 0;
                        section.feed(scanner, linkCamera);
                    }
                }
            }
        }

        Column {
            id: managerFrame
            property bool ready: false
            spacing: 4
            Caption { text: "DeviceManager: three devices, single sign-on" }
            Item {
                width: 393; height: 405; clip: true
                DeviceManager {
                    id: manager
                    width: 655; height: 675; scale: 0.6; transformOrigin: Item.TopLeft
                    Component.onCompleted: {
                        tovraSettings.ssoEnabled = true;
                        tovraDashboardData.appId = "app-laptop";
                        visible = true;
                        x = 0;
                        loadModel();
                        tovraDashboardData.deviceAdded("app-desk", "Windows", "DESK-0412", "Today, 09:12");
                        tovraDashboardData.deviceAdded("app-laptop", "Linux", "LAPTOP-7", "Today, 10:03");
                        tovraDashboardData.deviceAdded("app-phone", "iOS", "IPHONE-MORGAN", "12/01/2026");
                        managerFrame.ready = true;
                    }
                }
            }
        }
    }
}
