import QtQuick 2.9

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
Item {
    id: root

    property string userName: ""
    property int convoState: 0
    property bool showLearnMore: false

    signal gotoPreviousPage()

    width: 520
    height: parent ? parent.height : 0
}
