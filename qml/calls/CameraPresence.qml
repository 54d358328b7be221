import QtQuick 2.9
import QtMultimedia 5.5

// Whether the system lists a camera. A file of its own, loaded once the call window shows, so that
// the multimedia module and its back ends are not loaded with the hidden call window at start-up.
Item {
    readonly property bool present: QtMultimedia.availableCameras.length > 0
}
