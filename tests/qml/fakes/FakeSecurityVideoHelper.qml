import QtQuick 2.9

// Stand-in for the verification-video helper.
QtObject {
    property bool selfVideo: false
    property int popupCloses: 0

    function hasSelfVideo() { return selfVideo; }
    function closePopupWindow() { popupCloses += 1; }

    // The recorder's words and its retake call (a no-op in the program), counted.
    property var randomWords: ["apple", "brick", "cloud", "dune", "ember", "frost", "grove", "harbor", "ivory"]
    property int resets: 0
    function reset() { resets += 1; }
}
