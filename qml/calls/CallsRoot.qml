import QtQuick 2.9

// Calls behind the main window's root functions.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function playRingbackSound(play) {
        if (play)
            callRingbackSound.play();
        else
            callRingbackSound.stop();
    }
}
