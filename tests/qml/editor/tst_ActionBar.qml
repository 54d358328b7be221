import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/editor"

// The editor's CANCEL and confirm strip: the confirming button takes clicks only while the host
// enables it, CANCEL always does, and the buttons keep their size whatever the host's width.
Item {
    id: scene
    width: 600
    height: 200

    WarningWatch { id: warnings }

    Item {
        id: host
        width: 600
        height: 45
        ActionBar { id: bar; continueText: "SAVE" }
    }

    Item {
        id: narrowHost
        y: 100
        width: 200
        height: 45
        ActionBar { id: unnamedBar }
    }

    SignalSpy { id: continueSpy; target: bar; signalName: "continueClicked" }
    SignalSpy { id: cancelSpy; target: bar; signalName: "cancelClicked" }
    SignalSpy { id: unnamedSpy; target: unnamedBar; signalName: "continueClicked" }

    TestCase {
        name: "ActionBar"
        when: windowShown

        function part(item, name) { return findChild(item, name); }

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            bar.continueEnabled = false;
            unnamedBar.continueEnabled = true;
            continueSpy.clear();
            cancelSpy.clear();
            unnamedSpy.clear();
        }

        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function test_enabling_data() {
            return [
                { tag: "disabled", enabled: false, opacity: 0.3, continues: 0 },
                { tag: "enabled", enabled: true, opacity: 1.0, continues: 1 }
            ];
        }

        // CANCEL answers in both states; the confirming button only while enabled, and its look
        // and its click change together with the flag.
        function test_enabling(data) {
            bar.continueEnabled = data.enabled;
            var confirm = part(bar, "continueButton");
            compare(confirm.opacity, data.opacity);
            compare(part(bar, "continueButtonMouseArea").enabled, data.enabled);
            mouseClick(confirm);
            compare(continueSpy.count, data.continues);
            mouseClick(part(bar, "cancelButton"));
            compare(cancelSpy.count, 1);
            compare(continueSpy.count, data.continues, "CANCEL emitted no confirmation");
        }

        function test_switchingOnTakesEffectAtOnce() {
            var confirm = part(bar, "continueButton");
            mouseClick(confirm);
            bar.continueEnabled = true;
            compare(confirm.opacity, 1.0);
            mouseClick(confirm);
            compare(continueSpy.count, 1);
            bar.continueEnabled = false;
            mouseClick(confirm);
            compare(continueSpy.count, 1);
        }

        function test_labels() {
            compare(part(bar, "continueLabel").text, "SAVE");
            compare(part(bar, "cancelLabel").text, "CANCEL");
            compare(part(unnamedBar, "continueLabel").text, "");
            mouseClick(part(unnamedBar, "continueButton"));
            compare(unnamedSpy.count, 1, "a button without a label still works");
        }

        function test_geometry_data() {
            return [
                { tag: "wide host", bar: bar, width: 600 },
                { tag: "host narrower than the buttons", bar: unnamedBar, width: 200 }
            ];
        }

        // 140 by 32, 20 apart, centred: a narrow host lets them overflow rather than shrink.
        function test_geometry(data) {
            compare(data.bar.width, data.width);
            compare(data.bar.height, 45);
            var cancel = part(data.bar, "cancelButton");
            var confirm = part(data.bar, "continueButton");
            compare(cancel.width, 140);
            compare(cancel.height, 32);
            compare(confirm.width, 140);
            compare(confirm.height, 32);
            var left = cancel.mapToItem(data.bar, 0, 0);
            var right = confirm.mapToItem(data.bar, 0, 0);
            compare(right.x - (left.x + 140), 20);
            compare(left.x + 150, data.width / 2);
            fuzzyCompare(left.y, (45 - 32) / 2, 0.5);
        }
    }
}
