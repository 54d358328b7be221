import QtQuick 2.9

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
Item {
    id: root

    property int startingValue: 0
    property int minValue: 1
    property int maxValue: 1
    property string titleText: ""
    property var callback: undefined

    function show() {
        visible = true;
    }
}
