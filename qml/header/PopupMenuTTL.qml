import QtQuick 2.9
import "../widgets"

// The expiry menu: "Custom" and the durations the network offers up to its maximum. A choice is
// reported when it differs from the expiry in force; the custom entry opens the duration dialog.
TovraPopupMenu {
    id: root

    // Index of the entry marked for the expiry in force, -1 when none matches.
    property int lastTTLSelected: -1
    property int convoTTL: 0
    // Follow the network's list as it changes (off only for a menu that is never shown).
    property bool followEnvironment: true

    signal ttlEdited(int ttl)

    title: qsTr("EXPIRATION TIME")

    Component.onCompleted: resetValues()

    Connections {
        target: root.followEnvironment ? environmentMgr : null
        ignoreUnknownSignals: true
        function onOnAvailableEnvelopeTTLChanged() { root.resetValues(); }
    }

    onClicked: {
        if (!tovraDashboardData.isServerConnected) {
            __markCurrent();
            visible = false;
            tovraWindow.showServerConnectionError();
            return;
        }
        var chosen = getSelectedItemValue();
        if (chosen === -2) {
            var maxTTL = Number(environmentMgr.maxMessageTTL);
            visible = false;
            tovraWindow.showCustomTimeSelector(convoTTL, "CUSTOM EXPIRATION TIME", 1, maxTTL, __customChosen);
            return;
        }
        if (chosen !== convoTTL) {
            lastTTLSelected = selectedIndex;
            convoTTL = chosen;
            ttlEdited(chosen);
        } else {
            __markCurrent();
        }
        visible = false;
    }

    function resetValues() {
        var items = [];
        var ttls = environmentMgr.availableEnvelopeTTL || [];
        var maxTTL = Number(environmentMgr.maxMessageTTL);
        items.push(["Custom", -2, false, false]);
        var sel = -1;
        var count = 0;
        for (var i = 0; i < ttls.length; ++i) {
            var v = Number(ttls[i]);
            if (!(maxTTL < 1 || (v > 0 && v <= maxTTL)))
                continue;
            items.push([environmentMgr.getRemainingStringFromTTL(v), v, sel < 0 && v === maxTTL, false]);
            count += 1;
            if (v === convoTTL)
                sel = count;
        }
        comboItems = items;
        loadItems();
        selectItem(sel > -1 ? sel : 0);
        lastTTLSelected = sel;
    }

    function setXandY(x, y) {
        root.x = x;
        root.y = y;
    }

    function getSelectedTTL() {
        if (selectedIndex < 0)
            return -1;
        var v = getSelectedItemValue();
        return v === -2 ? convoTTL : v;
    }

    // The entry of the expiry in force, or "Custom" when the list has none.
    function __markCurrent() {
        for (var i = 1; i < comboItems.length; ++i) {
            if (comboItems[i][1] === convoTTL) {
                selectItem(i);
                return;
            }
        }
        selectItem(0);
    }

    function __customChosen(ttlValue) {
        var value = Number(ttlValue);
        if (!(value > 0)) {
            __markCurrent();
            return;
        }
        var maxTTL = Number(environmentMgr.maxMessageTTL);
        if (value < tovraSettings.minTTL) {
            __markCurrent();
            tovraWindow.showNewMessageBox(
                        qsTr("Minimum Expiration time is %1.")
                        .arg(environmentMgr.getRemainingStringFromTTL(tovraSettings.minTTL)),
                        qsTr("Invalid Expiration"));
            return;
        }
        if (maxTTL >= 1 && value > maxTTL) {
            console.log("expiry menu: custom duration above the network's maximum ignored");
            __markCurrent();
            return;
        }
        convoTTL = Math.floor(value);
        ttlEdited(convoTTL);
    }
}
