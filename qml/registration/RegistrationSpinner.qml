import QtQuick 2.15

// The busy wheel the registration screens show inside a button's right end while a request runs.
// Hidden and still until the page starts it; `target` is the button, its parent or a sibling.
AnimatedImage {
    property Item target

    anchors.verticalCenter: target.verticalCenter
    anchors.right: target.right
    anchors.rightMargin: 55
    source: "qrc:/images/accountspinner.gif"
    visible: false
    playing: false

    function start() {
        playing = true;
        visible = true;
    }

    function stop() {
        playing = false;
        visible = false;
    }
}
