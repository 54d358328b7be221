import QtQuick 2.9
import "../widgets"

// The call window's microphone picker: the microphones the call can use, the one in use ticked (the
// system default while none has been chosen).
TovraPopupMenu {
    id: root

    callingTheme: true
    title: qsTr("Select Microphone")

    onClicked: avDeviceSelectionHelper.selectMicrophone(getSelectedItemValue())

    function refresh() {
        avDeviceSelectionHelper.refresh();
        var devices = avDeviceSelectionHelper.availableMicrophones;
        var selected = avDeviceSelectionHelper.selectedMicrophone;
        var inUse = selected ? selected : avDeviceSelectionHelper.defaultMicrophone;
        var entries = [];
        for (var i = 0; i < devices.length; ++i)
            entries.push([devices[i], devices[i], devices[i] === inUse]);
        comboItems = entries;
        loadItems();
    }
}
