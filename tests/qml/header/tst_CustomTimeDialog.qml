import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/header"

// The custom duration dialog: its starting unit, the units a maximum allows, the hint, the size of
// its box, and how saving, cancelling and invalid values end.
Item {
    id: scene
    width: 1020
    height: 675

    WarningWatch { id: warnings }

    ModalCustomTimeSelection {
        id: dialog
        width: scene.width
        height: scene.height
        visible: false
    }

    TestCase {
        name: "CustomTimeDialog"
        when: windowShown

        property var answers: []

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraDashboardData.isServerConnected = true;
            tovraWindow.resetHeaderRecords();
            answers = [];
        }

        function cleanup() {
            if (dialog.visible)
                dialog.closeMessageBoxNoUpdate(0);
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        // The rows lay out their buttons before the next frame; a user clicks after it.
        function settle() {
            waitForItemPolished(part("selectorRow"));
            waitForItemPolished(part("buttonRow"));
        }

        function part(name) {
            var found = findChild(dialog, name);
            verify(found !== null, "no " + name);
            return found;
        }

        // As the window's showCustomTimeSelector does.
        function open(start, min, max, title) {
            dialog.startingValue = start;
            dialog.callback = function (value) { answers = answers.concat([value]); };
            dialog.minValue = min;
            dialog.maxValue = max;
            dialog.titleText = title === undefined ? "CUSTOM EXPIRATION TIME" : title;
            dialog.show();
            settle();
        }

        function selected() {
            return ["selectorDays", "selectorHours", "selectorMinutes", "selectorSeconds"].filter(function (n) {
                return part(n).selected;
            });
        }
        function enabledUnits() {
            return ["selectorDays", "selectorHours", "selectorMinutes", "selectorSeconds"].filter(function (n) {
                return part(n).enabled;
            });
        }

        function test_startingUnit_data() {
            return [
                { tag: "0", start: 0, unit: "selectorSeconds", text: "0" },
                { tag: "2 days", start: 172800, unit: "selectorDays", text: "2" },
                { tag: "2 hours", start: 7200, unit: "selectorHours", text: "2" },
                { tag: "2 minutes", start: 120, unit: "selectorMinutes", text: "2" },
                { tag: "90 seconds", start: 90, unit: "selectorSeconds", text: "90" }
            ];
        }
        function test_startingUnit(data) {
            open(data.start, 1, 2592000);
            verify(dialog.visible);
            compare(selected(), [data.unit]);
            compare(part("inputTime").text, data.text);
            verify(part("inputTime").activeFocus);
            compare(tovraWindow.dragDropArea.blockers, ["customtimedialog"]);
        }

        function test_unitsByMaximum_data() {
            return [
                { tag: "59", max: 59, units: ["selectorSeconds"] },
                { tag: "3599", max: 3599, units: ["selectorMinutes", "selectorSeconds"] },
                { tag: "86399", max: 86399, units: ["selectorHours", "selectorMinutes", "selectorSeconds"] },
                { tag: "86400", max: 86400, units: ["selectorDays", "selectorHours", "selectorMinutes", "selectorSeconds"] },
                { tag: "0 (no limit)", max: 0,
                  units: ["selectorDays", "selectorHours", "selectorMinutes", "selectorSeconds"] }
            ];
        }
        function test_unitsByMaximum(data) {
            open(30, 1, data.max);
            compare(enabledUnits(), data.units);
        }

        function test_daysOnDisabledSelector() {
            open(172800, 1, 3600);
            compare(selected(), ["selectorDays"]);
            verify(!part("selectorDays").enabled);
            compare(dialog.validatorTop, 0);
            verify(!part("btnOK").enabled, "2 days is above the maximum");
        }

        function test_hint_data() {
            return [
                { tag: "days", start: 86400, max: 2592000, hint: "Enter a time between 1 and 30" },
                { tag: "hours", start: 3600, max: 2592000, hint: "Enter a time between 1 and 720" },
                { tag: "no limit", start: 3600, max: 0, hint: "Enter a time of at least 1" }
            ];
        }
        function test_hint(data) {
            open(data.start, 1, data.max);
            compare(part("customTimeMsgLabel").text, data.hint);
        }

        function test_switchingUnitRestartsFromTheStart() {
            open(90, 1, 2592000);
            part("inputTime").text = "45";
            mouseClick(part("selectorMinutes"));
            compare(selected(), ["selectorMinutes"]);
            compare(part("inputTime").text, "1");
            mouseClick(part("btnOK"));
            compare(answers, [60]);
        }

        function test_boxWidth_data() {
            return [
                { tag: "short title: the selector row decides", title: "CUSTOM", width: 309 },
                { tag: "long title widens", title: new Array(8).join("CUSTOM BURN-ON-READ ") }
            ];
        }
        function test_boxWidth(data) {
            open(60, 1, 86400, data.title);
            var box = part("messageBoxRect");
            if (data.width !== undefined) {
                compare(box.width, data.width);
            } else {
                verify(box.width > 309);
                compare(box.width, dialog.calcWidth() + 2);
            }
            // The box ends under its buttons.
            var bar = part("buttonRowHolder");
            fuzzyCompare(bar.mapToItem(box, 0, bar.height).y, box.height - 1, 1);
        }

        // Under the software scene graph no shader runs: the panel itself carries no effect, and the
        // shadow behind it stands aside.
        function test_boxPaintedWithoutEffects() {
            open(60, 1, 86400);
            var box = part("messageBoxRect");
            verify(box.visible);
            verify(!box.layer.enabled);
            compare(box.color, "#ffffff");
            verify(!part("messageBoxShadow").visible);
        }

        function test_cancelAnswersZero() {
            open(7200, 1, 86400);
            mouseClick(part("btnCancel"));
            verify(!dialog.visible);
            compare(answers, [0]);
            compare(tovraWindow.messageBoxClosedCount, 1);
            compare(tovraWindow.dragDropArea.blockers, []);
        }

        function test_save_data() {
            return [
                { tag: "2 hours", start: 7200, max: 86400, text: "3", answers: [10800] },
                { tag: "days", start: 86400, max: 2592000, text: "30", answers: [2592000] },
                { tag: "seconds", start: 90, max: 86400, text: "45", answers: [45] },
                { tag: "above the maximum stays", start: 7200, max: 86400, text: "25", answers: [] },
                { tag: "zero stays", start: 7200, max: 86400, text: "0", answers: [] },
                { tag: "empty hours stays", start: 7200, max: 86400, text: "", answers: [] },
                { tag: "empty seconds stays", start: 90, max: 86400, text: "", answers: [] },
                { tag: "below the minimum stays", start: 120, min: 60, max: 86400, text: "30", unit: "selectorSeconds",
                  answers: [] },
                { tag: "no upper limit", start: 86400, max: 0, text: "400", answers: [34560000] }
            ];
        }
        function test_save(data) {
            open(data.start, data.min || 1, data.max);
            if (data.unit)
                mouseClick(part(data.unit));
            part("inputTime").text = data.text;
            var valid = data.answers.length > 0;
            compare(part("btnOK").enabled, valid);
            // Both ways share one path.
            mouseClick(part("btnOK"));
            part("inputTime").forceActiveFocus();
            keyClick(Qt.Key_Return);
            keyClick(Qt.Key_Enter);
            compare(answers, data.answers);
            compare(dialog.visible, !valid);
            compare(tovraWindow.messageBoxClosedCount, valid ? 1 : 0, "one notice per close");
        }

        function test_saveOffline_data() {
            return [
                { tag: "SAVE", key: false },
                { tag: "Return", key: true }
            ];
        }
        function test_saveOffline(data) {
            open(7200, 1, 86400);
            tovraDashboardData.isServerConnected = false;
            if (data.key)
                keyClick(Qt.Key_Return);
            else
                mouseClick(part("btnOK"));
            verify(!dialog.visible);
            compare(answers, []);
            compare(tovraWindow.connectionErrors, 1);
            compare(tovraWindow.messageBoxClosedCount, 1);
            compare(tovraWindow.dragDropArea.blockers, []);
        }

        function test_callbackObjectAndNone() {
            dialog.startingValue = 60;
            dialog.callback = { msgBoxCallback: function (v) { answers = answers.concat(["object " + v]); } };
            dialog.maxValue = 86400;
            dialog.show();
            settle();
            mouseClick(part("btnOK"));
            compare(answers, ["object 60"]);
            dialog.callback = undefined;
            dialog.show();
            settle();
            mouseClick(part("btnOK"));
            verify(!dialog.visible);
            compare(tovraWindow.messageBoxClosedCount, 2);
        }

        function test_escapeAndOutsideClicksKeepItOpen() {
            open(7200, 1, 86400);
            keyClick(Qt.Key_Escape);
            mouseClick(scene, 10, 10);
            verify(dialog.visible);
            verify(part("inputTime").activeFocus);
        }

        function test_tabOrder() {
            open(7200, 1, 86400);
            verify(part("inputTime").activeFocus);
            keyClick(Qt.Key_Tab);
            verify(part("btnOK").activeFocus);
            keyClick(Qt.Key_Tab);
            verify(part("btnCancel").activeFocus);
            keyClick(Qt.Key_Tab);
            verify(part("inputTime").activeFocus);
        }

        function test_reopenStartsFromTheNewValue() {
            open(7200, 1, 86400);
            part("inputTime").text = "5";
            mouseClick(part("btnOK"));
            compare(answers, [18000]);
            open(36000, 1, 86400);
            compare(part("inputTime").text, "10");
            compare(dialog.newValue, 0);
        }
    }
}
