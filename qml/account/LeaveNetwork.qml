import QtQuick 2.9

// Leaves the company network after the current password is typed once more and confirmed; the
// native side checks the password and moves the account back to its own network.
PasswordConfirmDrawer {
    id: root

    panelName: "leaveNetwork"
    title: qsTr("Leave Network")
    titleTopMargin: 30
    closeIconMargin: 20
    entryText: qsTr("Please enter your current password")
    entryText2: qsTr("to leave this network.")
    buttonText: qsTr("Leave network")
    boxTitle: qsTr("Leave Network")
    boxMessage: qsTr("You will leave this network.\nAre you sure?")
    boxButtons: [qsTr("Leave"), qsTr("Cancel")]

    onConfirmed: tovraWindow.sigLeaveNetwork(password)

    function clickedLeaveNetwork() {
        clickedConfirm();
    }
}
