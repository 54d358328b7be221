import QtQuick 2.9

// Leaves the company network after the current password is typed once more and confirmed; the
// native side checks the password and moves the account back to its own network, then tells
// whether it did.
PasswordConfirmDrawer {
    id: root
    // One PasswordConfirmDrawer with terminate-account; these lines are its texts.
    title: qsTr("Leave Network")
    entryText: qsTr("Please enter your current password")
    entryText2: qsTr("to leave this network.")
    buttonText: qsTr("Leave network")
    boxTitle: qsTr("Leave Network")
    boxMessage: qsTr("You will leave this network.\nAre you sure?")
    boxButtons: [qsTr("Leave"), qsTr("Cancel")]

    // Asked and not answered yet: the drawer closes only once the account has left the network;
    // a refusal (its box shown by the native side) leaves it open.
    property bool leaving: false

    closesOnConfirm: false

    onConfirmed: {
        leaving = true;
        tovraWindow.sigLeaveNetwork(password);
    }

    Connections {
        target: tovraDashboardData
        enabled: root.leaving
        function onNetworkJoined(networkId, isSuccess) {
            if (networkId !== "0")
                return;
            root.leaving = false;
            if (isSuccess)
                root.closeDrawer();
        }
    }

    function clickedLeaveNetwork() {
        clickedConfirm();
    }
}
