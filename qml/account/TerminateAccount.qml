import QtQuick 2.9

// Deletes the signed-in account after the current password is typed once more and confirmed.
// The native side checks the password and deletes the account; this drawer never sees the result.
PasswordConfirmDrawer {
    id: root
    title: qsTr("Terminate account")
    entryText: qsTr("Please enter your current password")
    entryText2: qsTr("to terminate this account.")
    buttonText: qsTr("Terminate account")
    boxTitle: qsTr("Terminate Account")
    boxMessage: qsTr("This will remove your account.\nAre you sure?")
    boxButtons: [qsTr("Terminate"), qsTr("Cancel")]

    onConfirmed: tovraWindow.sigTerminateAccount(password)

    function clickedTerminateAccount() {
        clickedConfirm();
    }
}
