import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Layouts 1.0
import com.tovra.models 1.0
import "../style.js" as TovraStyle
import "../widgets"

// The blocked users: a click marks a row to be unblocked (and back), SAVE unblocks the marked ones
// together, CANCEL asks before dropping marks, the back arrow drops them without asking.
TovraDrawer {
    id: root

    property var model: BlockedUsersViewModel { sourceModel: blockedDirectory }
    property bool dirty: false

    color: "white"

    // Bound rather than nested: the proxy's source is a plain model pointer, which QML assigns
    // only through a binding.
    SortedDirectoryModel {
        id: blockedDirectory
        sourceModel: directoryModel
        dynamicSortFilter: true
        dirType: SortedDirectoryModel.BLOCKED
    }

    onDrawerOpened: {
        dirty = false;
        root.model.reset();
    }
    onDrawerClosed: {
        dirty = false;
        root.model.reset();
    }

    Column {
        id: layout
        anchors.fill: parent

        DrawerHeader {
            id: header
            title: qsTr("Blocked Users")
            dividerColor: "#cdcdcd"
            onBackClicked: root.closeDrawer()
        }

        ScrollView {
            id: scrollView
            objectName: "scrollView"
            width: parent.width
            height: parent.height - header.height - actionBar.height
            clip: true

            ListView {
                id: blockedList
                objectName: "blockedList"
                clip: true
                cacheBuffer: 10000
                model: root.model
                section.property: "section"
                section.criteria: ViewSection.FullString
                section.delegate: DirectoryListItemSection {}
                delegate: ContactListItem {
                    blockable: true
                    onContactClicked: root.__toggle(hashKey)
                }
            }
        }

        ActionBar {
            id: actionBar
            objectName: "actionBar"
            width: parent.width
            continueText: qsTr("SAVE")
            continueEnabled: root.dirty
            onContinueClicked: {
                root.model.unblockPendingUsers();
                root.closeDrawer();
            }
            onCancelClicked: root.tryClose()
        }
    }

    function tryClose() {
        if (!dirty) {
            root.closeDrawer();
            return;
        }
        tovraWindow.showNewMessageBox(qsTr("Do you want to discard the changes?"), qsTr("Discard"),
                                      [qsTr("Continue"), qsTr("Discard")], undefined, function (index) {
            if (index === 1)
                root.closeDrawer();
        });
    }

    function __toggle(hash) {
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        dirty = true;
        root.model.toggleBlockedUser(hash);
    }
}
