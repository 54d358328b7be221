import QtQuick 2.9
import QtMultimedia 5.5

// Whether a camera can be used: one the system lists, or one of the call media's own (a test
// build's synthetic cameras, which the system does not list). A file of its own, loaded once the
// call window shows, so that the multimedia module and its back ends are not loaded with the
// hidden call window at start-up; the media's lists are read afresh then too.
Item {
    readonly property var mediaDevices: typeof avDeviceSelectionHelper !== "undefined" ? avDeviceSelectionHelper : null
    readonly property bool present: QtMultimedia.availableCameras.length > 0
                                    || (mediaDevices !== null && mediaDevices.availableCameras.length > 0)

    Component.onCompleted: {
        if (mediaDevices !== null)
            mediaDevices.refresh();
    }
}
