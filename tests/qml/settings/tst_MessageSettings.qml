import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/settings"

// The message settings drawer: its one switch shows the stored auto-unlock setting on every
// opening and stores a click at once.
Item {
    id: scene
    width: 1000
    height: 700

    Component {
        id: drawerComponent
        MessageSettings { width: 650; height: 700 }
    }

    WarningWatch { id: warnings }

    TestCase {
        name: "MessageSettings"
        when: windowShown

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraSettings.isAutoUnlockMessages = true;
            tovraSettings.autoUnlockCalls = [];
        }

        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function made() {
            var drawer = createTemporaryObject(drawerComponent, scene);
            tryCompare(drawer, "visible", false);
            return drawer;
        }

        function opened(drawer) {
            drawer.openDrawer();
            tryCompare(drawer.panel, "x", 0);
            tryCompare(drawer.panel, "opacity", 1);
            return findChild(drawer, "optionAutoUnlockMsgs");
        }

        function test_frame() {
            var drawer = made();
            compare(findChild(drawer, "panel"), drawer.panel);
            compare(drawer.drawerTitle.text, "Message Settings");
            var option = opened(drawer);
            compare(option.text, "Automatically unlock messages");
            verify(option.activeFocus, "the switch takes the focus on opening");
            verify(!option.lightTheme);
        }

        // Changed elsewhere while closed: the switch no longer follows the facade by itself (the
        // first reset ended its binding), and the next opening shows the stored value.
        function test_openingShowsTheStoredValue() {
            var drawer = made();
            var option = opened(drawer);
            drawer.closeDrawer();
            tryCompare(drawer, "visible", false);
            tovraSettings.isAutoUnlockMessages = false;
            compare(option.checked, true);
            opened(drawer);
            compare(option.checked, false);
            compare(tovraSettings.autoUnlockCalls, [], "showing stores nothing");
        }

        function test_clickStoresAtOnce() {
            var drawer = made();
            var option = opened(drawer);
            verify(option.checked);
            mouseClick(option);
            compare(tovraSettings.autoUnlockCalls, [false]);
            compare(tovraSettings.isAutoUnlockMessages, false);
            drawer.closeDrawer();
            tryCompare(drawer, "visible", false);
            compare(option.checked, false, "closing keeps the new state");
            compare(tovraSettings.isAutoUnlockMessages, false);
            opened(drawer);
            mouseClick(option);
            compare(tovraSettings.autoUnlockCalls, [false, true]);
            verify(tovraSettings.isAutoUnlockMessages);
        }
    }
}
