import QtQuick 2.15

// Newer forgotten-password page of the native registration pager. CANCEL holds the keyboard focus,
// so Return declines; confirming needs the mouse and happens at most once per reset().
Rectangle {
    id: root

    signal confirm()
    signal goBack()

    color: "transparent"
    width: view.width
    height: view.height

    ResetWarningCard {
        id: card
        objectName: "resetPasswordPanel"

        onCancelled: root.goBack()
        onConfirmed: root.confirm()
    }

    function reset() {
        card.reset();
    }

    function setFocus() {
        card.setFocus();
    }
}
