import QtQuick 2.15
import "../widgets"

// Last step of adding this device by single sign-on without the recovery key: warns what an
// account reset deletes, goes back to the key scan or starts the reset (at most once per reset()).
Rectangle {
    id: root

    property string devAuthKey: ""

    signal confirm()
    signal goBack(string key)

    color: "transparent"

    BrandedBackdrop {}

    ResetWarningCard {
        id: card
        objectName: "resetAccountPanel"
        anchors.centerIn: parent
        account: true

        onCancelled: root.goBack(root.devAuthKey)
        onConfirmed: root.confirm()
    }

    function reset() {
        card.reset();
    }

    function setFocus() {
        card.setFocus();
    }
}
