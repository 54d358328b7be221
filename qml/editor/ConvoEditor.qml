import QtQuick 2.9
import QtQuick.Controls 2.2
import com.tovra.models 1.0
import "../header"
import "../widgets"
import "../style.js" as TovraStyle

// Where a room, a group or a one-to-one conversation is put together or edited: name and
// description, the people, their moderator marks and the message options. The host sets the mode,
// calls init() and setFocus() when it shows the editor, reads the result on continueClicked() and
// calls reset() once it has closed. The editor closes its host through parent.closeDrawer().
Item {
    id: root

    property bool isSecureRoom: false
    property bool editMode: false
    property bool callInviteMode: false
    property alias title: header.title
    property alias roomName: roomNameLineEdit.text
    property alias roomPurpose: roomPurposeLineEdit.text
    property var convoMembersModel: ConvoMembersEditHelperModel {}
    property var userDirectoryModel: DirectoryModelWithMembershipInfo {
        sourceModel: directoryModel
        associatedModel: root.convoMembersModel
    }
    property alias ttl: ttlButton.ttl
    property alias bor: borButton.bor
    property alias notifyMe: notifyMeButton.notifyMe
    property string vgroupId: ""
    property bool dirty: false
    // The participants a conversation may have, the signed-in user included.
    property int __maxMembers: isSecureRoom ? environmentMgr.maxConvoMembers
                                            : (environmentMgr.groupConvoSupported ? 10 : 2)

    signal continueClicked()

    onVisibleChanged: init()

    Column {
        id: layout
        anchors.fill: parent

        DrawerHeader {
            id: header
            z: 1
            divider.visible: false
            backButton.visible: !root.callInviteMode
            titleItem.width: root.callInviteMode
                             ? header.row.width
                             : header.row.width - header.backButton.width - toolsRow.width - inviteRow.width - 24
            titleItem.elide: Text.ElideRight
            onBackClicked: root.tryClose()

            rowData: [
                MouseArea {
                    id: inviteRow
                    objectName: "inviteRow"
                    width: inviteText.width + inviteIcon.width + 53
                    height: header.height
                    visible: !root.callInviteMode
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: tovraWindow.showInvitePopup(qsTr("INVITE SOMEONE BY EMAIL"))

                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 13
                        rightPadding: 40

                        Text {
                            id: inviteText
                            objectName: "inviteText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Invite Someone to Tovra")
                            color: "#595959"
                            font.pixelSize: TovraStyle.fontSize(12)
                            font.family: fonts.osReg.name
                        }

                        Image {
                            id: inviteIcon
                            objectName: "inviteIcon"
                            anchors.verticalCenter: parent.verticalCenter
                            source: "qrc:/images/ic_Invite_user_orange.svg"
                            sourceSize.width: 24
                            sourceSize.height: 24
                        }
                    }
                },

                Row {
                    id: toolsRow
                    objectName: "toolsRow"
                    // While one option menu is open, none of the three buttons takes the pointer.
                    readonly property bool anyPopupVisible: notifyMeButton.popupVisible || borButton.popupVisible
                                                            || ttlButton.popupVisible
                    height: header.height
                    visible: !root.callInviteMode

                    Rectangle { width: 1; height: header.height; color: "#E6E6E6" }

                    NotifyButton {
                        id: notifyMeButton
                        height: header.height
                        isSecureRoom: root.isSecureRoom
                        mouseEnabled: !toolsRow.anyPopupVisible
                        onNotifyMeEdited: root.dirty = true
                    }

                    Rectangle { width: 1; height: header.height; color: "#E6E6E6" }

                    BORButton {
                        id: borButton
                        height: header.height
                        ttl: ttlButton.ttl
                        // A conversation being created has nothing to follow.
                        followActiveConvo: root.editMode
                        mouseEnabled: !toolsRow.anyPopupVisible
                        onBorEdited: root.dirty = true
                    }

                    Rectangle { width: 1; height: header.height; color: "#E6E6E6" }

                    TTLButton {
                        id: ttlButton
                        height: header.height
                        popupAlignment: "right"
                        followActiveConvo: root.editMode
                        mouseEnabled: !toolsRow.anyPopupVisible
                        onTtlEdited: root.__expiryEdited()
                    }
                }
            ]
        }

        Rectangle {
            id: greyBox
            objectName: "greyBox"
            width: parent.width
            height: (roomNameAndDescContainer.visible ? roomNameAndDescContainer.height : 0)
                    + searchBoxContainer.height + convoMembersContainer.height
            color: "#F4F4F4"
            border.width: 1
            border.color: "#CDCDCD"

            Column {
                id: greyColumn
                width: parent.width - 60
                anchors.horizontalCenter: parent.horizontalCenter

                // The two fields stay written out: the e2e driver reaches the name field by its id
                // (#roomNameLineEdit), which a component's inner field would not carry here.
                Row {
                    id: roomNameAndDescContainer
                    objectName: "roomNameAndDescContainer"
                    // The fields take only what the user typed into a conversation the server has.
                    readonly property bool fieldsEnabled: !root.editMode || convoActivator.convoState === "synced"
                    width: parent.width
                    height: 78
                    topPadding: 16
                    spacing: 30
                    visible: root.isSecureRoom

                    // Name and description: a captioned field each, apart for ids and lengths.
                    Column {
                        width: (roomNameAndDescContainer.width - 30) / 2
                        spacing: 5

                        Text {
                            objectName: "roomNameCaption"
                            text: qsTr("Room Name")
                            color: "#888888"
                            font.pixelSize: 12
                            font.family: fonts.osReg.name
                        }

                        TextInput {
                            id: roomNameLineEdit
                            objectName: "roomNameLineEdit"
                            width: parent.width
                            height: 22
                            clip: true
                            maximumLength: 54
                            selectByMouse: true
                            enabled: roomNameAndDescContainer.fieldsEnabled
                            font.pixelSize: 16
                            font.family: fonts.osReg.name
                            onTextEdited: root.dirty = true
                        }

                        Rectangle { width: parent.width; height: 1; color: "#CDCDCD" }
                    }

                    Column {
                        width: (roomNameAndDescContainer.width - 30) / 2
                        spacing: 5

                        Text {
                            objectName: "roomPurposeCaption"
                            text: qsTr("Description (Optional)")
                            color: "#888888"
                            font.pixelSize: 12
                            font.family: fonts.osReg.name
                        }

                        TextInput {
                            id: roomPurposeLineEdit
                            objectName: "roomPurposeLineEdit"
                            width: parent.width
                            height: 22
                            clip: true
                            maximumLength: 140
                            selectByMouse: true
                            enabled: roomNameAndDescContainer.fieldsEnabled
                            font.pixelSize: 16
                            font.family: fonts.osReg.name
                            onTextEdited: root.dirty = true
                        }

                        Rectangle { width: parent.width; height: 1; color: "#CDCDCD" }
                    }
                }

                Column {
                    id: searchBoxContainer
                    objectName: "searchBoxContainer"
                    width: parent.width
                    height: 81
                    topPadding: 14
                    spacing: 6

                    Text {
                        objectName: "searchCaption"
                        height: 17
                        text: root.callInviteMode ? qsTr("Invite to Call")
                                                  : (root.isSecureRoom ? qsTr("Add People To Room")
                                                                       : qsTr("Add People To Conversation"))
                        color: "#888888"
                        font.pixelSize: 12
                        font.family: fonts.osReg.name
                    }

                    Rectangle {
                        width: parent.width
                        height: 44
                        color: "white"
                        border.width: 1
                        border.color: "#CDCDCD"
                        radius: 4

                        Row {
                            id: searchRow
                            anchors.fill: parent
                            leftPadding: 10
                            rightPadding: 10
                            spacing: 10

                            Item {
                                width: 15
                                height: 15
                                anchors.verticalCenter: parent.verticalCenter

                                Image {
                                    anchors.centerIn: parent
                                    source: "qrc:/images/icon_search_grey_small.svg"
                                    sourceSize.width: TovraStyle.zoom(18)
                                    sourceSize.height: TovraStyle.zoom(18)
                                }
                            }

                            TextField {
                                id: filterQuery
                                objectName: "filterQuery"
                                width: searchRow.width - 15 - 15 - 40
                                height: 44
                                anchors.verticalCenter: parent.verticalCenter
                                background: null
                                leftPadding: 0
                                rightPadding: 0
                                font.pixelSize: 16
                                font.family: fonts.osReg.name
                                placeholderText: qsTr("Search by name or email")
                                selectByMouse: true
                                onTextChanged: root.__searchTextChanged(text)
                                Keys.onReturnPressed: searchableContactList.handleReturnPressed()
                                Keys.onEnterPressed: searchableContactList.handleReturnPressed()
                            }

                            Item {
                                id: clearSearchIcon
                                objectName: "clearSearchIcon"
                                width: 15
                                height: 15
                                anchors.verticalCenter: parent.verticalCenter
                                visible: filterQuery.text !== ""

                                Image {
                                    anchors.centerIn: parent
                                    width: 10
                                    height: 10
                                    source: "qrc:///images/ic_close.svg"
                                    sourceSize.width: 10
                                    sourceSize.height: 10
                                    fillMode: Image.PreserveAspectFit
                                }

                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: filterQuery.text = ""
                                }
                            }
                        }
                    }
                }

                ScrollView {
                    id: convoMembersContainer
                    objectName: "convoMembersContainer"
                    width: parent.width
                    height: Math.min(membersFlow.implicitHeight, 126)
                    contentWidth: width
                    contentHeight: membersFlow.implicitHeight
                    clip: true

                    Flow {
                        id: membersFlow
                        objectName: "membersFlow"
                        width: convoMembersContainer.width
                        topPadding: 13
                        bottomPadding: 15
                        spacing: 10
                        flow: Flow.LeftToRight

                        Repeater {
                            objectName: "membersRepeater"
                            model: root.convoMembersModel

                            ConvoMembersListItem {
                                isSecureRoom: root.isSecureRoom
                                // Members of a room can always go; members of a conversation only
                                // while it is being made.
                                canCancel: root.isSecureRoom || !root.editMode
                                onMemberCanceled: {
                                    if (!canCancel)
                                        return;
                                    root.dirty = true;
                                    root.convoMembersModel.removeMember(hash);
                                }
                                onMasterToggled: {
                                    if (!isSecureRoom)
                                        return;
                                    root.dirty = true;
                                    root.convoMembersModel.toggleMasterOfRoom(hash);
                                }
                            }
                        }
                    }
                }
            }
        }

        SearchableContactList {
            id: searchableContactList
            objectName: "searchableContactList"
            width: parent.width
            height: root.height - header.height - greyBox.height - actionBar.height
            filterQueryText: filterQuery.text
            selectable: true
            model: root.userDirectoryModel
            onContactSelected: root.__contactSelected(userName, hashKey, isServerContact)
        }

        ActionBar {
            id: actionBar
            objectName: "actionBar"
            width: parent.width
            continueText: root.callInviteMode ? qsTr("INVITE") : (root.editMode ? qsTr("SAVE") : qsTr("CREATE"))
            continueEnabled: root.dirty && (root.isSecureRoom ? root.roomName.trim() !== ""
                                                              : root.convoMembersModel.count > 0)
            onContinueClicked: root.__confirm()
            onCancelClicked: root.tryClose()
        }
    }

    // An edited conversation follows the active one: another one reloads, none or a change of the
    // user's moderator role closes.
    Connections {
        target: convoActivator
        enabled: root.editMode && root.visible
        ignoreUnknownSignals: true

        function onCurrentConvoChanged() {
            if (convoActivator.vgroupID !== "")
                root.init();
            else
                root.parent.closeDrawer();
        }

        function onConvoIsMasterChanged() {
            if (convoActivator.vgroupID !== "")
                root.parent.closeDrawer();
        }
    }

    function init() {
        reset();
        if (editMode) {
            populateFields();
            convoMembersModel.setConvo(convoActivator.vgroupID);
        }
    }

    function setFocus() {
        if (isSecureRoom && roomName === "")
            roomNameLineEdit.forceActiveFocus();
        else
            filterQuery.forceActiveFocus();
    }

    function reset() {
        roomName = "";
        roomPurpose = "";
        vgroupId = "";
        ttlButton.setTTL(environmentMgr.maxMessageTTL);
        borButton.setBOR(environmentMgr.maxMessageBOR, environmentMgr.maxMessageTTL);
        notifyMeButton.setNotifyMe(false);
        dirty = false;
        convoMembersModel.reset();
        clearFilterQuery();
        clearSearchResults();
    }

    function populateFields() {
        if (convoActivator.vgroupID === "")
            return;
        vgroupId = convoActivator.vgroupID;
        roomName = convoActivator.convoTitle;
        roomPurpose = convoActivator.convoPurpose;
        ttlButton.setTTL(convoActivator.convoTTL);
        borButton.setBOR(convoActivator.convoBOR, convoActivator.convoTTL);
        notifyMeButton.setNotifyMe(convoActivator.convoNotifyMe);
    }

    function clearSearchResults() {
        searchableContactList.noSearchResults = false;
    }

    function clearFilterQuery() {
        filterQuery.text = "";
        searchableContactList.scrollToStart();
    }

    function tryClose() {
        if (callInviteMode || !dirty) {
            parent.closeDrawer();
            return;
        }
        var message, title;
        if (editMode) {
            message = qsTr("Do you want to discard the changes or continue editing?");
            title = qsTr("DISCARD UPDATES");
        } else if (isSecureRoom) {
            message = qsTr("Discard this room or continue editing?");
            title = qsTr("DISCARD ROOM");
        } else {
            message = qsTr("Do you want to discard the changes?");
            title = qsTr("DISCARD CONVERSATION");
        }
        var host = parent;
        tovraWindow.showNewMessageBox(message, title, [qsTr("CONTINUE"), qsTr("DISCARD")], 1, function (index) {
            if (index === 1)
                host.closeDrawer();
        });
    }

    function __searchTextChanged(text) {
        clearSearchResults();
        if (environmentMgr.useDirectorySearch)
            usernameValidatorHelper.directorySearch(text);
    }

    // Members besides the signed-in user, whose own row an edited conversation carries.
    function __otherMemberCount() {
        var ids = convoMembersModel.getUserHashs();
        return ids === "" ? 0 : String(ids).split(",").length;
    }

    function __addedThisSession(hash) {
        var added = String(convoMembersModel.getAddedUserHashs());
        return added !== "" && added.split(",").indexOf(hash) >= 0;
    }

    function __contactSelected(userName, hashKey, isServerContact) {
        filterQuery.text = "";
        // A group cannot lose members here: picking one it had again changes nothing.
        if (editMode && !isSecureRoom && convoMembersModel.contains(hashKey) && !__addedThisSession(hashKey))
            return;
        dirty = true;
        if (convoMembersModel.contains(hashKey)) {
            convoMembersModel.removeMember(hashKey);
        } else if (__otherMemberCount() < __maxMembers - 1) {
            convoMembersModel.addMember(userName, hashKey, isServerContact);
        } else {
            // Message boxes show plain text: the line break is "\n"; one arg() fills both markers.
            var limitText = qsTr("At this time, conversations are limited to %1 participants.\nPlease return to the edit screen and reduce the number of members to %1 or less.");
            tovraWindow.showMessageBox(limitText.arg(__maxMembers), qsTr("Participant limit reached"));
        }
    }

    function __expiryEdited() {
        if (bor > ttlButton.ttl)
            bor = ttlButton.ttl;
        dirty = true;
    }

    function __confirm() {
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        roomName = roomName.trim();
        continueClicked();
    }
}
