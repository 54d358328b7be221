import QtQuick 2.15
import "qrc:/devices"

// Adding this device: the two pages (the QR display at full size, so its code shows as a screen
// shows it, with a device key as the sign-on flow makes one), and the new-device banner over a
// messaging view.
Column {
    id: section
    spacing: 12

    // 215 characters: base 32 of a P-521 public key.
    readonly property string deviceKey: "M9S346Q3D25VT4F5V37E3S3E28JT97KB6CQ643DZVMXXQKFBF5KZNWJ47TAN9ZT24MNPZX45HY43KWJRP1XPA7Z3DJ8FSSZ5AWSH8VHTPRE95B9EE0ZBGJ09TQM83XSSSS6YS3C4DWA7N36096Q14DR9GPQY77ZXYYK596NGYA1DQ91K5GQAPENECFSECZP11HYGCPWPQ5E6EYCNDY0YP57"
    readonly property bool statesSet: qrPainted && banner.shownFully
    property bool qrPainted: false

    Text { text: "This device's QR display (full size)"; font.bold: true }
    Item {
        width: 1020
        height: 700
        clip: true
        AddThisDeviceQRDisplay {
            id: qrDisplay
            anchors.fill: parent
            backBtnEnable: true
            devAuthKey: section.deviceKey
            Component.onCompleted: {
                var code = findCode(qrDisplay);
                if (code)
                    code.paint.connect(function () { section.qrPainted = true; });
            }
            function findCode(item) {
                for (var i = 0; i < item.children.length; ++i) {
                    var child = item.children[i];
                    if (child.objectName === "qrDisplayArea")
                        return child;
                    var found = findCode(child);
                    if (found)
                        return found;
                }
                return null;
            }
        }
    }

    Text { text: "Add This Device (half size)"; font.bold: true }
    Item {
        width: 510
        height: 350
        clip: true
        AddThisDevice {
            width: 1020
            height: 700
            scale: 0.5
            transformOrigin: Item.TopLeft
            devAuthKey: section.deviceKey
        }
    }

    Text { text: "New-device banner over the messaging view"; font.bold: true }
    Rectangle {
        width: 1020
        height: 320
        color: "#F4F4F4"
        Column {
            x: 20
            y: 170
            spacing: 8
            Repeater {
                model: ["Morgan: lunch at noon?", "Alex: the slides are in the room", "You: on my way"]
                Text { text: modelData; color: "#3B3B3B"; font.pixelSize: 16 }
            }
        }
        BannerNewDevice {
            id: banner
            readonly property bool shownFully: findTop() !== null && findTop().y === 0
            function findTop() {
                for (var i = 0; i < children.length; ++i)
                    if (children[i].objectName === "topbanner2")
                        return children[i];
                return null;
            }
            Component.onCompleted: show()
        }
    }
}
