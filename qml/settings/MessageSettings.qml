import QtQuick 2.9

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
Item {
    id: root

    visible: false

    function openDrawer() {
        visible = true;
    }

    function closeDrawer() {
        visible = false;
    }
}
