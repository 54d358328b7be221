import QtQuick 2.9

// Stand-in for the verification-video helper.
QtObject {
    property bool selfVideo: false
    property int popupCloses: 0

    function hasSelfVideo() { return selfVideo; }
    function closePopupWindow() { popupCloses += 1; }
}
