import QtQuick 2.9

// Stand-in for the self-provisioning helper: counts its resets.
QtObject {
    property int clears: 0

    function clear() { clears += 1; }

    // Registration reached the video page.
    signal turnOnCamera()
}
