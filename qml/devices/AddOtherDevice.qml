import QtQuick 2.15
import "../widgets"
import "../style.js" as TovraStyle

// Scans the QR code another device of the account shows and hands its text on, once per opening;
// the drawer closes as soon as a code is taken.
TovraDrawer {
    id: root

    property bool codeFound: false
    // Scanning from the start of an opening to the end of a closing; the camera is held only while
    // the drawer shows, so a closed drawer leaves it to other programs.
    property bool __scanning: false

    signal pushDeviceInfo(string qrCode)

    onDrawerOpened: {
        __scanning = true;
        codeFound = false;
    }
    onDrawerClosed: __scanning = false

    DrawerHeader {
        id: addOtherDeviceHdr
        objectName: "addOtherDeviceHdr"
        width: root.width
        title: qsTr("Scan QR Code - Add Device")
        dividerColor: "#CDCDCD"

        onBackClicked: root.closeDrawer()
    }

    Text {
        id: addOtherDeviceInstruction
        objectName: "addOtherDeviceInstruction"
        width: 325
        height: 85
        anchors.top: addOtherDeviceHdr.bottom
        anchors.topMargin: TovraStyle.zoom(20)
        anchors.horizontalCenter: parent.horizontalCenter
        clip: true
        text: qsTr("PLEASE SCAN QR CODE FROM OTHER DEVICE.")
        color: "#6C6C6C"
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textFormat: Text.AutoText
        font.family: fonts.osReg.name
        font.weight: Font.DemiBold
        font.pointSize: TovraStyle.fontSize(14)
        font.letterSpacing: 0.9
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.36
    }

    // The viewfinder's box is each scanning page's own: size and place differ, and the recovery
    // key page's box also takes a dropped picture.
    Rectangle {
        id: scanArea
        objectName: "scanArea"
        width: 400
        height: 400
        anchors.top: addOtherDeviceInstruction.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        color: "transparent"
        radius: 4
        clip: true

        ViewfinderLoader {
            id: viewfinder
            guideSize: 300
            shown: root.visible
            scanning: root.__scanning
            onTagFound: root.__codeRead(tag)
        }
    }

    // The text goes on exactly as decoded: the front-end controller judges it.
    function __codeRead(tag) {
        if (codeFound)
            return;
        codeFound = true;
        closeDrawer();
        pushDeviceInfo(tag);
    }
}
