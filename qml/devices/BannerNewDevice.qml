import QtQuick 2.9

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
Item {
    id: root

    anchors.fill: parent
    visible: state === "shown"
    state: "hidden"
    states: [
        State { name: "shown" },
        State { name: "hidden" }
    ]

    function show() {
        state = "shown";
    }

    function hide() {
        state = "hidden";
    }
}
