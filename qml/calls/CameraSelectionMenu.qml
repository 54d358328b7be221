import QtQuick 2.9
import "../widgets"

// The call window's camera picker: the cameras the call can use, labelled by their descriptions,
// the one in use ticked (none while no camera has been chosen).
TovraPopupMenu {
    id: root

    callingTheme: true
    title: qsTr("Select Camera")

    onClicked: avDeviceSelectionHelper.selectCamera(getSelectedItemValue())

    function refresh() {
        avDeviceSelectionHelper.refresh();
        var cameras = avDeviceSelectionHelper.availableCameras;
        var descriptions = avDeviceSelectionHelper.cameraDescriptions;
        var inUse = avDeviceSelectionHelper.selectedCamera;
        var entries = [];
        for (var i = 0; i < cameras.length; ++i)
            entries.push([descriptions[i], cameras[i], cameras[i] === inUse]);
        comboItems = entries;
        loadItems();
    }
}
