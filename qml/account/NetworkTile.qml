import QtQuick 2.9

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
Item {
    id: root

    property string networkId: ""
    property string networkName: ""
    property string networkAdmin: ""
    property bool onNetworkZero: true

    visible: false

    function show() {
        visible = true;
    }
}
