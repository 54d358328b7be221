import QtQuick 2.9
import "../widgets"

// The burn-on-read menu: "Custom", "Off" where allowed, and the network's times within the
// expiry. A choice is reported when it differs from the time in force; the custom entry opens the
// duration dialog.
TovraPopupMenu {
    id: root

    // Index of the entry marked for the time in force, -1 when none matches.
    property int lastBorSelected: -1
    property int convoBOR: 0
    property int convoTTL: 0
    property bool followEnvironment: true

    signal borEdited(int bor)

    title: qsTr("BURN-ON-READ")

    Component.onCompleted: resetValues()

    Connections {
        target: root.followEnvironment ? environmentMgr : null
        ignoreUnknownSignals: true
        function onOnAvailableEnvelopeBORChanged() { root.resetValues(); }
    }

    onClicked: {
        if (!tovraDashboardData.isServerConnected) {
            __markCurrent();
            visible = false;
            tovraWindow.showServerConnectionError();
            return;
        }
        var chosen = getSelectedItemValue();
        console.log("burn-on-read menu: entry " + selectedIndex + " chosen");
        if (chosen === -2) {
            visible = false;
            tovraWindow.showCustomTimeSelector(convoBOR, "CUSTOM BURN-ON-READ TIME", 1,
                                               effectiveMaximum(), __customChosen);
            return;
        }
        if (chosen !== convoBOR) {
            lastBorSelected = selectedIndex;
            convoBOR = chosen;
            borEdited(chosen);
        } else {
            __markCurrent();
        }
        visible = false;
    }

    // Without an expiry the menu's own limits the list (rebuilds on the network's and the
    // conversation's changes).
    function resetValues(ttlSelectedValue) {
        var limit = ttlSelectedValue === undefined ? convoTTL : Number(ttlSelectedValue);
        var items = [];
        var bors = environmentMgr.availableEnvelopeBOR || [];
        var maxBor = Number(environmentMgr.maxMessageBOR);
        var noMax = maxBor < 1;
        // What the custom dialog allows; 0: no limit.
        var effectiveMax = effectiveMaximum();
        items.push(["Custom", -2, false, false]);
        var sel = -1;
        var count = 0;
        for (var i = 0; i < bors.length; ++i) {
            var v = Number(bors[i]);
            if (!(v <= limit || limit < 1))
                continue;
            if (!((noMax && v === 0) || v === convoBOR || (v > 0 && (effectiveMax < 1 || v <= effectiveMax))))
                continue;
            items.push([environmentMgr.getRemainingStringFromTTL(v), v, sel < 0 && v === effectiveMax, false]);
            count += 1;
            if (v === convoBOR)
                sel = count;
        }
        comboItems = items;
        loadItems();
        selectItem(sel > -1 ? sel : 0);
        lastBorSelected = sel;
    }

    function setXandY(x, y) {
        root.x = x;
        root.y = y;
    }

    function getSelectedBOR() {
        var v = getSelectedItemValue();
        if (v === -2)
            return convoBOR;
        return v < 0 ? 0 : v;
    }

    // The largest time a custom duration may have: the network's, within the expiry when the
    // conversation has one; 0 (no limit) only when neither sets one.
    function effectiveMaximum() {
        var maxBor = Number(environmentMgr.maxMessageBOR);
        if (convoTTL < 1)
            return maxBor < 1 ? 0 : maxBor;
        return (maxBor < 1 || maxBor > convoTTL) ? convoTTL : maxBor;
    }

    function __markCurrent() {
        for (var i = 1; i < comboItems.length; ++i) {
            if (comboItems[i][1] === convoBOR) {
                selectItem(i);
                return;
            }
        }
        selectItem(0);
    }

    function __customChosen(borValue) {
        var value = Number(borValue);
        var top = effectiveMaximum();
        if (!(value > 0) || (top >= 1 && value > top)) {
            if (value > 0)
                console.log("burn-on-read menu: custom duration above the maximum ignored");
            __markCurrent();
            return;
        }
        convoBOR = Math.floor(value);
        console.log("burn-on-read menu: custom duration taken");
        borEdited(convoBOR);
    }
}
