import QtQuick 2.9
import "../widgets"

// The notification menu: every message, or only those that mention the user.
TovraPopupMenu {
    id: root

    property bool lastNotifyMeSelected: false
    property bool convoNotifyMe: false

    signal notifyMeEdited(bool notifyMe)

    title: qsTr("NOTIFICATIONS")

    Component.onCompleted: resetValues()

    onClicked: {
        if (!tovraDashboardData.isServerConnected) {
            selectItem(lastNotifyMeSelected ? 1 : 0);
            visible = false;
            tovraWindow.showServerConnectionError();
            return;
        }
        var notifyMe = getSelectedItemValue();
        if (lastNotifyMeSelected !== notifyMe) {
            convoNotifyMe = notifyMe;
            lastNotifyMeSelected = convoNotifyMe;
            notifyMeEdited(convoNotifyMe);
        }
        visible = false;
    }

    function resetValues() {
        comboItems = [[qsTr("All"), false, false, false], [qsTr("Only @me"), true, false, false]];
        loadItems();
        selectItem(convoNotifyMe ? 1 : 0);
        lastNotifyMeSelected = convoNotifyMe;
    }

    function setXandY(x, y) {
        root.x = x;
        root.y = y;
    }
}
