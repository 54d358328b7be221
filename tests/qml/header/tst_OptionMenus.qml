import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/header"

// The expiry, burn-on-read and notification buttons with their menus: entries, marks, what a
// choice reports, offline choices and the custom durations' callbacks.
Item {
    id: scene
    width: 800
    height: 700

    readonly property var defaultTTLs: [21600, 43200, 86400, 172800, 259200, 345600, 432000, 518400]
    readonly property var defaultBORs: [0, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 60, 120, 180, 300, 600, 1200, 1800,
                                        3600, 7200, 10800, 14400, 18000, 21600, 43200, 86400, 172800, 259200,
                                        345600, 432000, 518400]

    WarningWatch { id: warnings }

    Row {
        x: 200
        y: 20
        TTLButton { id: ttlButton }
        BORButton { id: borButton; ttl: ttlButton.ttl }
        NotifyButton { id: notifyButton }
    }

    SignalSpy { id: ttlSpy; target: ttlButton; signalName: "ttlEdited" }
    SignalSpy { id: borSpy; target: borButton; signalName: "borEdited" }
    SignalSpy { id: notifySpy; target: notifyButton; signalName: "notifyMeEdited" }

    TestCase {
        name: "OptionMenus"
        when: windowShown

        readonly property var ttlMenu: findChild(ttlButton, "ttlPopUp")
        readonly property var borMenu: findChild(borButton, "borPopUp")
        readonly property var notifyMenu: findChild(notifyButton, "notifyPopUp")

        // A row of the menu's current list: rows of an earlier build go first (deferred deletion),
        // and a new build's rows sit stacked at the top until the column has placed them.
        function rowOf(menu, index) {
            wait(0);
            waitForItemPolished(findChild(menu.popupItem, "itemColumnList"));
            return findChild(menu.popupItem, "row" + index);
        }

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            environmentMgr.availableEnvelopeTTL = defaultTTLs;
            environmentMgr.availableEnvelopeBOR = defaultBORs;
            environmentMgr.maxMessageTTL = 518400;
            environmentMgr.maxMessageBOR = 0;
            tovraDashboardData.isServerConnected = true;
            ttlButton.popupEnabled = true;
            borButton.popupEnabled = true;
            ttlButton.setTTL(86400);
            borButton.setBOR(0, 86400);
            notifyButton.setNotifyMe(false);
            tovraWindow.resetHeaderRecords();
            ttlSpy.clear();
            borSpy.clear();
            notifySpy.clear();
        }

        function cleanup() {
            ttlButton.popupVisible = false;
            borButton.popupVisible = false;
            notifyButton.popupVisible = false;
            mouseMove(scene, 790, 690);
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function labels(menu) {
            return menu.comboItems.map(function (e) { return e[0]; });
        }
        function values(menu) {
            return menu.comboItems.map(function (e) { return e[1]; });
        }
        // Opens the button's menu by a click and picks the entry with that value, as the user does.
        function choose(button, menu, value) {
            mouseClick(button, button.width / 2, 20);
            verify(menu.visible, "menu opened");
            var index = values(menu).indexOf(value);
            verify(index >= 0, "entry " + value + " offered");
            var row = rowOf(menu, index);
            mouseClick(row, row.width / 2, row.height / 2);
        }

        function test_ttlMenu_data() {
            return [
                { tag: "no maximum, 1 day marked", ttls: [21600, 43200, 86400], max: 0, ttl: 86400,
                  labels: ["Custom", "6 Hours", "12 Hours", "1 Day"], selected: 3, last: 3 },
                { tag: "maximum 12 hours cuts 1 day, custom marked", ttls: [21600, 43200, 86400], max: 43200, ttl: 86400,
                  labels: ["Custom", "6 Hours", "12 Hours"], selected: 0, last: -1, preselected: 2 },
                { tag: "whole default list", ttls: defaultTTLs, max: 518400, ttl: 172800,
                  labels: ["Custom", "6 Hours", "12 Hours", "1 Day", "2 Days", "3 Days", "4 Days", "5 Days", "6 Days"],
                  selected: 4, last: 4 }
            ];
        }
        function test_ttlMenu(data) {
            environmentMgr.availableEnvelopeTTL = data.ttls;
            environmentMgr.maxMessageTTL = data.max;
            ttlButton.setTTL(data.ttl);
            compare(labels(ttlMenu), data.labels);
            compare(ttlMenu.selectedIndex, data.selected);
            compare(ttlMenu.lastTTLSelected, data.last);
            if (data.preselected !== undefined)
                compare(ttlMenu.comboItems[data.preselected][2], true);
            compare(ttlSpy.count, 0, "loading reports nothing");
        }

        function test_ttlValueText_data() {
            return [
                { tag: "off", ttl: 0, text: "Off" },
                { tag: "90 s", ttl: 90, text: "1M" },
                { tag: "3 days", ttl: 259200, text: "3D" }
            ];
        }
        function test_ttlValueText(data) {
            ttlButton.setTTL(data.ttl);
            compare(findChild(ttlButton, "value").text, data.text);
        }

        function test_ttlChoiceReportedOnlyWhenChanged() {
            choose(ttlButton, ttlMenu, 86400);
            compare(ttlSpy.count, 0, "the expiry in force");
            verify(!ttlMenu.visible);
            choose(ttlButton, ttlMenu, 43200);
            compare(ttlSpy.count, 1);
            compare(ttlSpy.signalArguments[0][0], 43200);
            compare(ttlButton.ttl, 43200);
            compare(findChild(ttlButton, "value").text, "12H");
            choose(ttlButton, ttlMenu, 86400);
            compare(ttlSpy.count, 2, "back to the old one is a change too");
        }

        function test_offlineChoiceRestoresTheMark_data() {
            return [
                { tag: "listed expiry", ttl: 86400, mark: 3 },
                { tag: "unlisted expiry marks Custom", ttl: 5000, mark: 0 }
            ];
        }
        function test_offlineChoiceRestoresTheMark(data) {
            ttlButton.setTTL(data.ttl);
            mouseClick(ttlButton, 30, 20);
            verify(ttlMenu.visible);
            tovraDashboardData.isServerConnected = false;
            var row = rowOf(ttlMenu, 2);
            mouseClick(row, row.width / 2, row.height / 2);
            verify(!ttlMenu.visible);
            compare(ttlMenu.selectedIndex, data.mark);
            compare(ttlButton.ttl, data.ttl);
            compare(tovraWindow.connectionErrors, 1);
            compare(ttlSpy.count, 0);
            // Afterwards the same entry goes through.
            tovraDashboardData.isServerConnected = true;
            choose(ttlButton, ttlMenu, 43200);
            compare(ttlSpy.count, 1);
        }

        function test_clickWhileOffline() {
            tovraDashboardData.isServerConnected = false;
            mouseClick(ttlButton, 30, 20);
            verify(!ttlMenu.visible);
            compare(tovraWindow.connectionErrors, 1);
        }

        function test_ttlCustomDuration_data() {
            return [
                { tag: "cancel", value: 0, reported: [], boxes: 0 },
                { tag: "below the minimum", value: 30, reported: [], boxes: 1 },
                { tag: "the minimum", value: 60, reported: [60], boxes: 0, text: "1M" },
                { tag: "above the maximum", value: 600000, reported: [], boxes: 0 },
                { tag: "the maximum", value: 518400, reported: [518400], boxes: 0, text: "6D" }
            ];
        }
        function test_ttlCustomDuration(data) {
            choose(ttlButton, ttlMenu, -2);
            verify(!ttlMenu.visible);
            compare(tovraWindow.customTimeSelectors.length, 1);
            var opened = tovraWindow.customTimeSelectors[0];
            compare([opened.curTime, opened.title, opened.min, opened.max],
                    [86400, "CUSTOM EXPIRATION TIME", 1, 518400]);
            opened.callback(data.value);
            compare(ttlSpy.count, data.reported.length);
            if (data.reported.length)
                compare(ttlSpy.signalArguments[0][0], data.reported[0]);
            compare(tovraWindow.messageBoxes.length, data.boxes);
            if (data.boxes) {
                compare(tovraWindow.messageBoxes[0].title, "Invalid Expiration");
                compare(tovraWindow.messageBoxes[0].msg, "Minimum Expiration time is 1 Minute.");
                compare(tovraWindow.messageBoxes[0].buttons, undefined);
            }
            if (data.text)
                compare(findChild(ttlButton, "value").text, data.text);
            else
                compare(ttlButton.ttl, 86400);
        }

        function test_customWithoutMaximumPassesZero() {
            environmentMgr.maxMessageTTL = 0;
            ttlButton.setTTL(86400);
            choose(ttlButton, ttlMenu, -2);
            compare(tovraWindow.customTimeSelectors[0].max, 0);
            tovraWindow.customTimeSelectors[0].callback(31536000 * 2);
            compare(ttlSpy.count, 1, "no maximum: any length above the minimum");
        }

        function test_disabledButton_data() {
            return [
                { tag: "expiry", button: ttlButton, menu: "ttlPopUp", tip: "tip",
                  text: "Expiration time for new messages.\nOnly available to room moderators." },
                { tag: "burn-on-read", button: borButton, menu: "borPopUp", tip: "tip",
                  text: "Burn-on-read time for new messages.\nOnly available to room moderators." }
            ];
        }
        function test_disabledButton(data) {
            data.button.popupEnabled = false;
            var tip = findChild(data.button, data.tip);
            compare(tip.text, data.text);
            mouseMove(data.button, 30, 20);
            verify(!data.button.highlightEnabled);
            tryCompare(tip, "visible", true);
            mouseClick(data.button, 30, 20);
            verify(!findChild(data.button, data.menu).visible);
        }

        function test_tooltipDrawnUnderTheButton() {
            mouseMove(ttlButton, 30, 20);
            var tip = findChild(ttlButton, "tip");
            tryCompare(tip, "visible", true);
            compare(tip.text, "Expiration time for new messages.");
            // Its top overlaps the button's bottom strip; the caret points at the button's middle.
            compare(tip.y, ttlButton.height - 12);
            var lip = tip.lip;
            var lipMiddle = lip.mapToItem(ttlButton, lip.width / 2, 0).x;
            fuzzyCompare(lipMiddle, ttlButton.width / 2, 1);
            // The panel shows under the software scene graph: no effect on it, the shadow aside.
            var box = tip.box;
            verify(box.visible && !box.layer.enabled);
            verify(Qt.colorEqual(box.color, branding.hdrToolTipBgColor));
            verify(!findChild(tip.contentItem, "tipShadow").visible);
            // Opening the menu hides it and keeps the button lit.
            mouseClick(ttlButton, 30, 20);
            verify(ttlMenu.visible);
            tryCompare(tip, "visible", false);
            verify(ttlButton.highlightEnabled);
        }

        function test_bottomStripIgnoresThePointer() {
            mouseClick(ttlButton, 30, ttlButton.height - 5);
            verify(!ttlMenu.visible);
            ttlButton.mouseEnabled = false;
            mouseClick(ttlButton, 30, 20);
            verify(!ttlMenu.visible);
            ttlButton.mouseEnabled = true;
        }

        function test_writingPopupVisibleClosesSilently() {
            mouseClick(ttlButton, 30, 20);
            verify(ttlMenu.visible);
            ttlButton.popupVisible = false;
            verify(!ttlMenu.visible);
            compare(ttlSpy.count, 0);
        }

        function test_borMenu_data() {
            return [
                { tag: "reset environment, 1 day expiry", max: 0, ttl: 86400, bor: 0,
                  labels: ["Custom", "Off", "3 Seconds", "4 Seconds", "5 Seconds", "6 Seconds", "7 Seconds",
                           "8 Seconds", "9 Seconds", "10 Seconds", "20 Seconds", "30 Seconds", "1 Minute",
                           "2 Minutes", "3 Minutes", "5 Minutes", "10 Minutes", "20 Minutes", "30 Minutes",
                           "1 Hour", "2 Hours", "3 Hours", "4 Hours", "5 Hours", "6 Hours", "12 Hours", "1 Day"],
                  selected: 1 },
                { tag: "network maximum 1 hour, current 2 hours kept", max: 3600, ttl: 86400, bor: 7200,
                  labels: ["Custom", "3 Seconds", "4 Seconds", "5 Seconds", "6 Seconds", "7 Seconds", "8 Seconds",
                           "9 Seconds", "10 Seconds", "20 Seconds", "30 Seconds", "1 Minute", "2 Minutes",
                           "3 Minutes", "5 Minutes", "10 Minutes", "20 Minutes", "30 Minutes", "1 Hour", "2 Hours"],
                  selected: 19 },
                // Without an expiry the list offers what the custom dialog allows: the network's times
                // up to its maximum, all of them when it sets none.
                { tag: "no expiry, no maximum", max: 0, ttl: 0, bor: 20,
                  labels: ["Custom", "Off", "3 Seconds", "4 Seconds", "5 Seconds", "6 Seconds", "7 Seconds",
                           "8 Seconds", "9 Seconds", "10 Seconds", "20 Seconds", "30 Seconds", "1 Minute",
                           "2 Minutes", "3 Minutes", "5 Minutes", "10 Minutes", "20 Minutes", "30 Minutes",
                           "1 Hour", "2 Hours", "3 Hours", "4 Hours", "5 Hours", "6 Hours", "12 Hours", "1 Day",
                           "2 Days", "3 Days", "4 Days", "5 Days", "6 Days"],
                  selected: 10 },
                { tag: "no expiry, network maximum 1 hour", max: 3600, ttl: 0, bor: 20,
                  labels: ["Custom", "3 Seconds", "4 Seconds", "5 Seconds", "6 Seconds", "7 Seconds", "8 Seconds",
                           "9 Seconds", "10 Seconds", "20 Seconds", "30 Seconds", "1 Minute", "2 Minutes",
                           "3 Minutes", "5 Minutes", "10 Minutes", "20 Minutes", "30 Minutes", "1 Hour"],
                  selected: 9 }
            ];
        }
        function test_borMenu(data) {
            environmentMgr.maxMessageBOR = data.max;
            borButton.setBOR(data.bor, data.ttl);
            compare(labels(borMenu), data.labels);
            compare(borMenu.selectedIndex, data.selected);
            compare(borMenu.lastBorSelected, data.selected);
            compare(findChild(borButton, "value").text, environmentMgr.getShortStringFromTTL(data.bor));
            compare(borSpy.count, 0);
        }

        // Seconds 3 to 10 share their numbers with entry indexes: a choice is judged by its value.
        function test_shortBurnOnReadChosenAfterARebuild_data() {
            return [
                { tag: "3 s over Off", bor: 0, chosen: 3 },
                { tag: "3 s over 4 s (4 s sits at index 3)", bor: 4, chosen: 3 },
                { tag: "4 s over 3 s (3 s sits at index 2)", bor: 3, chosen: 4 },
                { tag: "10 s over 9 s", bor: 9, chosen: 10 },
                { tag: "Off over 3 s", bor: 3, chosen: 0 }
            ];
        }
        function test_shortBurnOnReadChosenAfterARebuild(data) {
            borButton.setBOR(data.bor, 86400);
            choose(borButton, borMenu, data.chosen);
            compare(borSpy.count, 1);
            compare(borSpy.signalArguments[0][0], data.chosen);
            compare(borButton.bor, data.chosen);
            choose(borButton, borMenu, data.chosen);
            compare(borSpy.count, 1, "the same again reports nothing");
        }

        function test_borOfflineChoiceRestoresTheMark() {
            borButton.setBOR(4, 86400);
            mouseClick(borButton, 30, 20);
            tovraDashboardData.isServerConnected = false;
            var row = rowOf(borMenu, 2);
            mouseClick(row, row.width / 2, row.height / 2);
            compare(borMenu.comboItems[borMenu.selectedIndex][1], 4);
            compare(borSpy.count, 0);
            compare(tovraWindow.connectionErrors, 1);
        }

        // A rebuild started by the network or the conversation keeps the expiry's limit.
        function test_rebuildWithoutExpiryKeepsTheList() {
            borButton.setBOR(60, 86400);
            var before = labels(borMenu);
            mouseClick(borButton, 30, 20);
            verify(borMenu.visible);
            environmentMgr.maxMessageBOR = 0;
            borMenu.resetValues();
            compare(labels(borMenu), before);
            compare(borMenu.comboItems[borMenu.selectedIndex][1], 60);
            verify(borMenu.visible);
        }

        function test_borOpeningRebuildsForTheExpiry() {
            borButton.setBOR(0, 518400);
            verify(values(borMenu).indexOf(172800) >= 0);
            ttlButton.setTTL(3600);
            mouseClick(borButton, 30, 20);
            verify(borMenu.visible);
            compare(values(borMenu).indexOf(7200), -1, "nothing above the 1 hour expiry");
            compare(values(borMenu)[values(borMenu).length - 1], 3600);
        }

        function test_borCustomDuration_data() {
            return [
                { tag: "5 seconds", value: 5, reported: [5] },
                { tag: "cancel", value: 0, reported: [] },
                { tag: "above the expiry", value: 90000, reported: [] },
                { tag: "the expiry", value: 86400, reported: [86400] }
            ];
        }
        function test_borCustomDuration(data) {
            choose(borButton, borMenu, -2);
            var opened = tovraWindow.customTimeSelectors[0];
            compare([opened.curTime, opened.title, opened.min, opened.max], [0, "CUSTOM BURN-ON-READ TIME", 1, 86400]);
            opened.callback(data.value);
            compare(borSpy.count, data.reported.length);
            if (data.reported.length)
                compare(borSpy.signalArguments[0][0], data.reported[0]);
            compare(tovraWindow.messageBoxes.length, 0);
        }

        // The dialog's upper limit and what the menu takes from it: the network's maximum holds
        // with and without an expiry; only when neither sets one is there no limit.
        function test_borCustomWithinTheNetworksMaximum_data() {
            return [
                { tag: "no expiry, network 1 hour, above", max: 3600, ttl: 0, top: 3600, value: 7200, reported: [] },
                { tag: "no expiry, network 1 hour, at it", max: 3600, ttl: 0, top: 3600, value: 3600, reported: [3600] },
                { tag: "no expiry, no network maximum", max: 0, ttl: 0, top: 0, value: 90000, reported: [90000] },
                { tag: "expiry 1 day, network 1 hour", max: 3600, ttl: 86400, top: 3600, value: 7200, reported: [] },
                { tag: "expiry 1 hour, network 1 day", max: 86400, ttl: 3600, top: 3600, value: 7200, reported: [] },
                { tag: "expiry 1 day, no network maximum", max: 0, ttl: 86400, top: 86400, value: 86400, reported: [86400] }
            ];
        }
        function test_borCustomWithinTheNetworksMaximum(data) {
            environmentMgr.maxMessageBOR = data.max;
            ttlButton.setTTL(data.ttl);
            borButton.setBOR(0, data.ttl);
            choose(borButton, borMenu, -2);
            compare(tovraWindow.customTimeSelectors.length, 1);
            compare(tovraWindow.customTimeSelectors[0].max, data.top);
            tovraWindow.customTimeSelectors[0].callback(data.value);
            compare(borSpy.count, data.reported.length);
            if (data.reported.length)
                compare(borSpy.signalArguments[0][0], data.reported[0]);
        }

        function test_notifyMenu() {
            compare(labels(notifyMenu), ["All", "Only @me"]);
            compare(notifyMenu.selectedIndex, 0);
            compare(findChild(notifyButton, "value").text, "All");
            choose(notifyButton, notifyMenu, false);
            compare(notifySpy.count, 0, "the choice in force");
            choose(notifyButton, notifyMenu, true);
            compare(notifySpy.count, 1);
            compare(notifySpy.signalArguments[0][0], true);
            compare(findChild(notifyButton, "value").text, "Me");
            choose(notifyButton, notifyMenu, false);
            compare(notifySpy.signalArguments[1][0], false);
            notifyButton.setNotifyMe(true);
            choose(notifyButton, notifyMenu, true);
            compare(notifySpy.count, 2, "loaded choice reports nothing");
        }

        function test_notifyOfflineAndTooltip() {
            notifyButton.isSecureRoom = true;
            compare(findChild(notifyButton, "tip").text, "Modify Notifications for this Room");
            notifyButton.isSecureRoom = false;
            compare(findChild(notifyButton, "tip").text, "Modify Notifications for this Conversation");
            mouseClick(notifyButton, 30, 20);
            tovraDashboardData.isServerConnected = false;
            var row = rowOf(notifyMenu, 1);
            mouseClick(row, row.width / 2, row.height / 2);
            compare(notifyMenu.selectedIndex, 0);
            compare(notifySpy.count, 0);
            compare(findChild(notifyButton, "value").text, "All");
            // Not gated by popupEnabled: a click still opens it.
            tovraDashboardData.isServerConnected = true;
            notifyButton.popupEnabled = false;
            mouseClick(notifyButton, 30, 20);
            verify(notifyMenu.visible);
            notifyButton.popupEnabled = true;
        }
    }
}
