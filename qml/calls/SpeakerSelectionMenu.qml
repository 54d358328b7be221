import QtQuick 2.9
import "../widgets"

// The call window's speaker picker: the speakers the call can use, the one in use ticked (the
// system default while none has been chosen).
TovraPopupMenu {
    id: root

    callingTheme: true
    title: qsTr("Select Speaker")

    onClicked: avDeviceSelectionHelper.selectSpeaker(getSelectedItemValue())

    function refresh() {
        avDeviceSelectionHelper.refresh();
        var devices = avDeviceSelectionHelper.availableSpeakers;
        var selected = avDeviceSelectionHelper.selectedSpeaker;
        var inUse = selected ? selected : avDeviceSelectionHelper.defaultSpeaker;
        var entries = [];
        for (var i = 0; i < devices.length; ++i)
            entries.push([devices[i], devices[i], devices[i] === inUse]);
        comboItems = entries;
        loadItems();
    }
}
