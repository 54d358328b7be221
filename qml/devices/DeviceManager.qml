import QtQuick 2.15
import "../widgets"
import "../style.js" as TovraStyle

// Lists the account's devices as the native side reports them, marks this one, and asks the
// server to suspend another after a confirmation. Keeps no data beyond the rows shown.
TovraDrawer {
    id: root

    signal addDevice()

    onDrawerOpened: loadModel()

    // The rows arrive while the drawer is closed too: the list follows the native side.
    Connections {
        target: tovraDashboardData
        // A fresh list replaces the rows; a failed fetch keeps them and says why.
        function onDeviceListFetched(isSuccess, errorText) {
            if (isSuccess) {
                lvModel.clear();
                return;
            }
            tovraWindow.showMessageBox(qsTr("The list of your devices could not be fetched: %1").arg(errorText),
                                       qsTr("Device list not updated"));
        }
        function onDeviceAdded(appId, deviceType, deviceId, lastLogin) {
            lvModel.append({ appName: appId, devType: deviceType, name: deviceId, time: lastLogin });
        }
        function onDeviceSuspended(appId, deviceId, isSuccess) {
            if (isSuccess)
                lvModel.removeSuspendedDevice(appId);
            else
                tovraWindow.showMessageBox(qsTr("Please contact administrator if problem continues."),
                                           qsTr("Suspend failed for %1").arg(deviceId));
        }
    }

    ListModel {
        id: lvModel
        objectName: "lvModel"

        // Removes the first row of that app id only: the list keeps duplicates as they came.
        function removeSuspendedDevice(appId) {
            for (var i = 0; i < count; ++i) {
                if (get(i).appName === appId) {
                    remove(i);
                    return;
                }
            }
        }
    }

    DrawerHeader {
        id: deviceMgrHdr
        objectName: "deviceMgrHdr"
        width: root.width
        title: qsTr("Device Management")
        dividerColor: "#CDCDCD"

        onBackClicked: root.closeDrawer()

        Text {
            id: hdrButtonText
            objectName: "hdrButtonText"
            anchors.top: parent.top
            anchors.topMargin: 20
            anchors.right: hdrButtonIcon.left
            anchors.rightMargin: TovraStyle.zoom(5)
            height: implicitHeight
            visible: tovraSettings.ssoEnabled
            text: "Add Device"
            color: "#6C6C6C"
            font.family: fonts.osReg.name
            font.pointSize: 12

            MouseArea {
                objectName: "hdrButtonTextArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onPressed: root.addDevice()
            }
        }

        Image {
            id: hdrButtonIcon
            objectName: "hdrButtonIcon"
            width: 24
            height: 24
            anchors.top: parent.top
            anchors.topMargin: 20
            anchors.right: parent.right
            anchors.rightMargin: 40
            visible: tovraSettings.ssoEnabled
            source: "qrc:///images/ic-add-device.png"
            sourceSize: Qt.size(24, 24)

            MouseArea {
                objectName: "hdrButtonIconArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onPressed: root.addDevice()
            }
        }
    }

    Column {
        id: devicesColumn
        objectName: "devicesColumn"
        anchors.top: deviceMgrHdr.bottom
        width: root.width
        height: lvMembers.height

        ListView {
            id: lvMembers
            objectName: "lvMembers"
            width: root.width
            height: contentHeight
            interactive: false
            clip: true
            cacheBuffer: 10000
            model: lvModel
            delegate: lvDelegate
        }
    }

    Component {
        id: lvDelegate

        Item {
            id: lvItem
            objectName: "lvItem"

            required property string appName
            required property string devType
            required property string name
            required property string time
            // Fixed when the row is made: the session's own app id does not change under it.
            readonly property bool isThisDevice: appName === tovraDashboardData.getAppID()

            width: root.width
            height: TovraStyle.zoom(55)

            Text {
                id: app
                objectName: "app"
                visible: false
                text: lvItem.appName
                textFormat: Text.PlainText
            }

            Rectangle {
                id: deviceEntry
                objectName: "deviceEntry"
                width: lvItem.width
                height: TovraStyle.zoom(54)
                color: lvItem.isThisDevice ? "#F4F4F4" : TovraStyle.pureWhite

                Text {
                    id: type
                    objectName: "type"
                    anchors.left: parent.left
                    anchors.leftMargin: TovraStyle.zoom(40)
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.verticalCenterOffset: -5
                    text: lvItem.devType
                    textFormat: Text.PlainText
                    color: TovraStyle.pureBlack
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(13)
                    font.letterSpacing: 0.1
                }

                Text {
                    id: device
                    objectName: "device"
                    anchors.left: type.right
                    anchors.leftMargin: TovraStyle.zoom(5)
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.verticalCenterOffset: -5
                    text: "(" + lvItem.name + ")"
                    textFormat: Text.PlainText
                    color: TovraStyle.pureBlack
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(13)
                    font.letterSpacing: 0.1
                }

                Text {
                    id: thisDeviceFlag
                    objectName: "thisDeviceFlag"
                    anchors.left: device.right
                    anchors.leftMargin: TovraStyle.zoom(10)
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.verticalCenterOffset: -5
                    visible: lvItem.isThisDevice
                    text: qsTr("(This Device)")
                    color: "#6C6C6C"
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(10)
                    font.letterSpacing: 0.1
                }

                Text {
                    id: lastLoginTime
                    objectName: "lastLoginTime"
                    anchors.left: type.left
                    anchors.top: type.bottom
                    text: qsTr("Last Login: %1").arg(lvItem.time)
                    textFormat: Text.PlainText
                    color: "#6C6C6C"
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(11)
                    font.letterSpacing: 0.1
                }

                Image {
                    id: suspendDeviceX
                    objectName: "suspendDeviceX"
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.right: parent.right
                    anchors.rightMargin: TovraStyle.zoom(20)
                    visible: !lvItem.isThisDevice
                    source: suspendDeviceXMouseArea.containsMouse ? "qrc:/images/ic_close_pill_orange.svg"
                                                                  : "qrc:/images/ic_close_pill.svg"

                    MouseArea {
                        id: suspendDeviceXMouseArea
                        objectName: "suspendDeviceXMouseArea"
                        anchors.fill: parent
                        hoverEnabled: true
                        onPressed: root.__confirmSuspend(app.text, device.text)
                    }
                }
            }

            Rectangle {
                id: delegateDivider
                objectName: "delegateDivider"
                anchors.top: deviceEntry.bottom
                width: lvItem.width
                height: TovraStyle.zoom(1)
                color: "#CDCDCD"
            }
        }
    }

    function suspendDevice(appId) {
        tovraWindow.sigDeviceSuspend(appId);
    }

    // The rows shown stay until the answer: a fresh list replaces them, a failure keeps them.
    function loadModel() {
        tovraWindow.sigDeviceRefresh();
    }

    function clearForm() {
        lvModel.clear();
    }

    // The connection is checked at the press and again when the user confirms.
    function __confirmSuspend(appId, deviceText) {
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        var title = qsTr("Suspend\n%1\nAre you sure?").arg(deviceText);
        var message = qsTr("Suspending will remove all conversations and preferences on selected device. "
                           + "You can no longer receive or send messages on this device until you login again. "
                           + "This will not terminate your Tovra account.");
        tovraWindow.showMessageBox(message, title, [qsTr("Cancel"), qsTr("Suspend")], function (buttonIndex) {
            if (buttonIndex !== 1)
                return;
            if (tovraDashboardData.isServerConnected)
                root.suspendDevice(appId);
            else
                tovraWindow.showServerConnectionError();
        });
    }
}
