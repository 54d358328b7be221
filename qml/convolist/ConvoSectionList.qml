import QtQuick 2.9
import QtQuick.Controls 2.1 as Controls
import QtQuick.Window 2.2
import "../widgets"
import "../style.js" as TovraStyle

// One section of the left column, shared by the room list and the conversation list: a header
// that starts creating a room (conversation), a search field that filters and drives the section's
// browse popup from the keyboard, and the rows of the section's model. `isRoomList` picks the
// room side's texts, model, popup and filter signal; the two wrappers set it.
Rectangle {
    id: root

    property bool isRoomList: true
    property bool __highlighted: headerMa.containsMouse || plusIcon.containsMouse
    property bool showPopup: false
    // The parts the wrappers and the tests reach.
    property alias searchEntry: searchEntry
    property alias listView: listView

    readonly property var __popup: isRoomList ? tovraWindow.browseRoomsPopup : tovraWindow.browseConvosPopup
    readonly property bool __canCreate: !isRoomList || (environmentMgr.canCreateRoom && environmentMgr.roomsEnabled)

    // Emitted on a press in the header or a click on the plus icon; the wrapper starts creating.
    signal createRequested()

    color: "transparent"

    MouseArea {
        anchors.fill: parent
        onPressed: root.focus = true
    }

    Rectangle {
        id: header
        objectName: "header"

        property bool hoverState: false

        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(10)
        anchors.left: parent.left
        anchors.leftMargin: 0
        width: parent.width
        height: TovraStyle.zoom(32)
        color: root.__highlighted ? branding.snSectionHeaderOnBgColor : branding.snSectionHeaderBgColor

        MouseArea {
            id: headerMa
            objectName: "headerMa"
            anchors.fill: parent
            cursorShape: root.isRoomList ? Qt.PointingHandCursor : Qt.ArrowCursor
            hoverEnabled: true
            enabled: root.__canCreate
            onEntered: header.hoverState = true
            onExited: header.hoverState = false
            onPressed: root.createRequested()
        }

        Controls.ToolTip {
            id: sectionTip
            objectName: root.isRoomList ? "roomTip" : "convoTip"
            text: root.isRoomList ? qsTr("Create a secure room") : qsTr("Create a 1:1/group conversation")
            visible: header.hoverState
            delay: 500
            timeout: 3000

            contentItem: Text {
                text: sectionTip.text
                textFormat: Text.PlainText
                color: branding.snSectionHdrToolTipTextColor
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(12)
            }

            background: Rectangle {
                border.color: branding.snSectionHdrToolTipBorderColor
                radius: 5
            }
        }

        Text {
            id: convoHeading
            objectName: "convoHeading"
            anchors.left: parent.left
            anchors.leftMargin: TovraStyle.zoom(15)
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: TovraStyle.zoom(1)
            color: root.__highlighted ? branding.snSectionHeaderOnTextColor : branding.snSectionHeaderTextColor
            font.family: fonts.osBold.name
            font.pointSize: TovraStyle.fontSize(13)
            font.bold: true
            text: root.isRoomList ? qsTr("ROOMS") : qsTr("CONVERSATIONS")
        }

        LayeredImage {
            id: plusIcon
            objectName: "plusIcon"

            property alias containsMouse: mouseArea.containsMouse

            anchors.right: parent.right
            anchors.rightMargin: TovraStyle.zoom(23)
            anchors.verticalCenter: parent.verticalCenter
            name: branding.snAddRoomBtnImgSrc
            color: root.__highlighted ? branding.snSectionAddRoomIconOnColor : branding.snSectionAddRoomIconColor
            visible: root.__canCreate

            MouseArea {
                id: mouseArea
                objectName: "plusMouseArea"
                anchors.fill: parent
                hoverEnabled: true
                onClicked: root.createRequested()
            }
        }
    }

    Rectangle {
        id: searchBand
        objectName: root.isRoomList ? "roomSearch" : "convoSearch"
        anchors.top: header.bottom
        anchors.topMargin: TovraStyle.zoom(5)
        anchors.left: parent.left
        anchors.leftMargin: 0
        width: parent.width
        height: TovraStyle.zoom(25)
        color: "transparent"

        MouseArea {
            id: searchBandMa
            objectName: root.isRoomList ? "roomSearchMa" : "convoSearchMa"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            hoverEnabled: true
            enabled: !root.isRoomList || environmentMgr.roomsEnabled
        }

        Controls.TextField {
            id: searchEntry
            objectName: root.isRoomList ? "roomSearchEntry" : "convoSearchEntry"
            anchors.left: parent.left
            anchors.leftMargin: TovraStyle.zoom(15)
            anchors.right: parent.right
            anchors.rightMargin: TovraStyle.zoom(16)
            anchors.verticalCenter: parent.verticalCenter
            height: parent.height
            color: activeFocus ? branding.snSectionSearchEntryOnTextColor : branding.snSectionSearchEntryTextColor
            font.family: fonts.osSemiBold.name
            font.pointSize: TovraStyle.fontSize(12)
            font.bold: true
            placeholderText: root.isRoomList ? qsTr("Browse rooms") : qsTr("Browse conversations")
            selectByMouse: true

            background: Rectangle {
                color: searchEntry.activeFocus ? branding.snSectionSearchEntryOnBgColor : branding.snSectionSearchEntryBgColor
                border.color: searchEntry.activeFocus ? branding.snSectionSearchEntryOnBorderColor
                                                      : branding.snSectionSearchEntryBorderColor
                border.width: TovraStyle.zoom(1)
                radius: 5
            }

            onTextChanged: {
                updateBrowseList();
                adjustPopupPosition();
            }

            Keys.onReturnPressed: enterPressed(event)
            Keys.onEnterPressed: enterPressed(event)
            Keys.onTabPressed: leaveField()
            Keys.onEscapePressed: leaveField()
            Keys.onDownPressed: {
                if (root.showPopup)
                    root.__popup.incrementList();
                else
                    event.accepted = false;
            }
            Keys.onUpPressed: {
                if (root.showPopup)
                    root.__popup.decrementList();
                else
                    event.accepted = false;
            }

            LayeredImage {
                id: clearSearchEntry
                objectName: "clearSearchEntry"
                anchors.right: parent.right
                anchors.rightMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                name: branding.snCloseSearchBtnImgSrc
                color: sideNavColorPalette.primaryColor4
                visible: searchEntry.text !== ""

                MouseArea {
                    anchors.fill: parent
                    onPressed: searchEntry.text = ""
                }
            }

            function enterPressed(event) {
                handleEnter(event);
                closeBrowsePopup();
                listView.forceActiveFocus();
            }

            function leaveField() {
                closeBrowsePopup();
                listView.forceActiveFocus();
            }

            function openBrowsePopup(searchText) {
                root.showPopup = true;
                root.__popup.open();
                updateBrowsePopup(searchText);
            }

            // The whole text each time: the view's query is replaced, not extended.
            function updateBrowsePopup(searchText) {
                if (root.isRoomList)
                    tovraWindow.browseRoomsFilter(searchText);
                else
                    tovraWindow.browseConvosFilter(searchText);
            }

            function closeBrowsePopup() {
                root.showPopup = false;
                text = "";
                root.__popup.close();
            }

            function adjustPopupPosition() {
                var point = mapToItem(null, x, y + height + 10);
                root.__popup.updatePos(point.x, point.y);
            }

            function updateBrowseList() {
                if (text.length === 0)
                    closeBrowsePopup();
                else if (!root.showPopup)
                    openBrowsePopup(text);
                else
                    updateBrowsePopup(text);
            }

            function handleEnter(event) {
                if (root.showPopup) {
                    convoActivator.activateConvo(root.__popup.currentListItem());
                    closeBrowsePopup();
                } else {
                    event.accepted = event.modifiers === Qt.NoModifier;
                }
            }

            function handleSelected(selectedConvo) {
                if (!root.showPopup)
                    return;
                convoActivator.activateConvo(selectedConvo);
                closeBrowsePopup();
            }
        }
    }

    ListView {
        id: listView
        objectName: root.isRoomList ? "secureRoomListView" : "convoListView"
        anchors.top: searchBand.bottom
        anchors.topMargin: TovraStyle.zoom(6)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 0
        anchors.left: parent.left
        anchors.right: parent.right
        clip: true
        spacing: 0
        model: root.isRoomList ? secureRoomModel : oneToOneModel
        delegate: root.isRoomList ? roomRow : convoRow

        onCountChanged: {
            if (secureRoomModel.count === 0 && oneToOneModel.count === 0)
                tovraWindow.messageView.header.clearHeader();
        }

        Component.onCompleted: console.log(model.count + (root.isRoomList ? " secure room convos" : " 1:1 convos"))

        Controls.ScrollBar.vertical: Controls.ScrollBar {
            id: control
            objectName: "control"
            anchors.right: parent.right
            anchors.rightMargin: 4
            orientation: Qt.Vertical
            active: true

            contentItem: Rectangle {
                implicitWidth: TovraStyle.zoom(5)
                implicitHeight: 50
                radius: 4
                color: control.pressed ? branding.snListAreaScrollBarPressedBgColor : branding.snListAreaScrollBarBgColor
            }
        }
    }

    Component {
        id: roomRow
        SecureRoomListItem { implicitWidth: root.width }
    }

    Component {
        id: convoRow
        OneToOneConvoListItem { implicitWidth: root.width }
    }

    function adjustPopupPosition() { searchEntry.adjustPopupPosition(); }

    function handleSelected(selectedConvo) { searchEntry.handleSelected(selectedConvo); }

    // The steps both sections share after their own drawers: the controller forgets the open
    // conversation, the drawer opens and the landing page shows.
    function connected() {
        if (tovraDashboardData.isServerConnected)
            return true;
        tovraWindow.showServerConnectionError();
        return false;
    }

    function closeDrawer(drawer) {
        if (drawer)
            drawer.closeDrawer();
    }
}
