import QtQuick 2.9

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
Item {
    id: root

    function showImage(name, key, size, url, cloudFileName) {
    }

    function show() {
        visible = true;
    }

    function close() {
        visible = false;
    }
}
