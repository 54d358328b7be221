import QtQuick 2.15
import QtTest 1.2
import "qrc:/signin"

Item {
    id: scene
    width: 1024
    height: 900

    Component {
        id: resetComponent
        ResetAccount { width: scene.width; height: scene.height }
    }

    SignalSpy { id: confirmSpy; signalName: "confirm" }
    SignalSpy { id: backSpy; signalName: "goBack" }

    TestCase {
        name: "ResetAccount"
        when: windowShown

        property Item screen: null

        // As the main window shows it: key first, then reset().
        function show(key) {
            if (screen === null) {
                screen = createTemporaryObject(resetComponent, scene);
                confirmSpy.target = screen;
                backSpy.target = screen;
            }
            screen.devAuthKey = key;
            screen.reset();
        }
        function init() {
            screen = null;
            confirmSpy.clear();
            backSpy.clear();
        }
        function child(name) { return findChild(screen, name); }

        function test_twoQuickPressesConfirmOnce() {
            show("key-1");
            var area = child("resetAccountArea");
            mousePress(area);
            mouseRelease(area);
            mousePress(area);
            mouseRelease(area);
            compare(confirmSpy.count, 1);
            compare(confirmSpy.signalArguments[0].length, 0);
            verify(Qt.colorEqual(child("resetAccountButton").color, "#CDCDCD"));
            compare(findChild(child("resetAccountButton"), "label").text, "RESETTING ACCOUNT...");
        }

        function test_returnAfterShowingCancelsWithTheKey_data() {
            return [{ tag: "key", key: "dev-auth-7" }, { tag: "empty key", key: "" }];
        }

        function test_returnAfterShowingCancelsWithTheKey(data) {
            show(data.key);
            keyClick(Qt.Key_Enter);   // only Return is handled
            keyClick(Qt.Key_Escape);
            compare(backSpy.count, 0);
            keyClick(Qt.Key_Return);
            compare(backSpy.count, 1);
            compare(backSpy.signalArguments[0][0], data.key);
            compare(confirmSpy.count, 0);
        }

        function test_cancelWhileResetting() {
            show("k");
            mousePress(child("resetAccountArea"));
            mouseRelease(child("resetAccountArea"));
            mousePress(child("cancelMA"));
            compare(backSpy.count, 1);
            compare(backSpy.signalArguments[0][0], "k");
            mouseRelease(child("cancelMA"));
        }

        function test_showingAgainMakesTheButtonUsable() {
            show("old");
            mousePress(child("resetAccountArea"));
            mouseRelease(child("resetAccountArea"));
            show("new");
            compare(screen.devAuthKey, "new");
            verify(child("resetAccountButton").enabled);
            compare(findChild(child("resetAccountButton"), "label").text, "RESET ACCOUNT");
            mousePress(child("resetAccountArea"));
            compare(confirmSpy.count, 2);
            mouseRelease(child("resetAccountArea"));
        }

        function test_warningStaysClearOfCancel() {
            show("k");
            var body = child("popupPrimaryBody"), cancel = child("cancelButton");
            verify(body.y + body.contentHeight <= cancel.y);
        }
    }
}
