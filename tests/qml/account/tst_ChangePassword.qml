import QtQuick 2.9
import QtTest 1.2
import "qrc:/account"

// Changing the password: check marks, hint and button as the three fields are typed, what is
// sent and when, the offline path, and a reopened drawer being empty and masked.
Item {
    id: scene
    width: 1000
    height: 800

    ChangePassword { id: drawer }

    TestCase {
        name: "ChangePassword"
        when: windowShown

        readonly property string check: "qrc:///images/icon_check_green_checked.png"

        function f(name) { return findChild(drawer, name); }

        function type(name, text) {
            f(name).setFocus();
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i));
        }

        function openDrawer() {
            drawer.openDrawer();
            tryCompare(drawer, "x", 0);
        }

        function init() {
            tovraWindow.resetAccountRecords();
            tovraSettings.isMessenger = true;
            tovraDashboardData.isServerConnected = true;
            openDrawer();
        }

        function cleanup() {
            tovraSettings.isMessenger = false;
            tovraDashboardData.isServerConnected = true;
            drawer.closeDrawer();
            tryCompare(drawer, "visible", false);
        }

        // Longer than 3 characters in the messenger edition, longer than 7 otherwise.
        function test_currentPasswordMark_data() {
            return [{ tag: "3 messenger", messenger: true, n: 3, mark: false },
                    { tag: "4 messenger", messenger: true, n: 4, mark: true },
                    { tag: "7 messenger", messenger: true, n: 7, mark: true },
                    { tag: "7 other", messenger: false, n: 7, mark: false },
                    { tag: "8 other", messenger: false, n: 8, mark: true }];
        }
        function test_currentPasswordMark(data) {
            tovraSettings.isMessenger = data.messenger;
            type("inputOldPassword", "abcdefgh".substring(0, data.n));
            compare(f("inputOldPassword").iconImgFileName, data.mark ? check : "");
            verify(!f("changePasswordBtn").enabled, "the current password alone enables nothing");
        }

        // New and re-entered passwords: marks, hint and button together.
        function test_newPair_data() {
            return [{ tag: "empty", fresh: "", again: "", newMark: false, againMark: false, hint: true, ok: false },
                    { tag: "equal 7", fresh: "abcdefg", again: "abcdefg", newMark: false, againMark: false, hint: true,
                      ok: false },
                    { tag: "equal 8", fresh: "abcdefgh", again: "abcdefgh", newMark: true, againMark: true,
                      hint: false, ok: true },
                    { tag: "case differs", fresh: "abcdefgh", again: "abcdEfgh", newMark: true, againMark: false,
                      hint: false, ok: false },
                    { tag: "re-entered shorter", fresh: "abcdefghi", again: "abcdefgh", newMark: true,
                      againMark: false, hint: false, ok: false },
                    { tag: "re-entered longer", fresh: "abcdefgh", again: "abcdefghi", newMark: true,
                      againMark: false, hint: false, ok: false }];
        }
        function test_newPair(data) {
            type("inputPasswordChange", data.fresh);
            type("inputPasswordChange2", data.again);
            compare(f("inputPasswordChange").iconImgFileName, data.newMark ? check : "");
            compare(f("inputPasswordChange2").iconImgFileName, data.againMark ? check : "");
            compare(f("minCharLabel").visible, data.hint);
            compare(f("changePasswordBtn").enabled, data.ok);
        }

        // The re-entered mark follows a later change of the new password too.
        function test_reenteredMarkFollowsNewPassword() {
            type("inputPasswordChange", "abcdefgh");
            type("inputPasswordChange2", "abcdefgh");
            compare(f("inputPasswordChange2").iconImgFileName, check);
            type("inputPasswordChange", "x");
            compare(f("inputPasswordChange2").iconImgFileName, "");
            verify(!f("changePasswordBtn").enabled);
        }

        function test_returnInEachField_data() {
            return [{ tag: "current", field: "inputOldPassword" }, { tag: "new", field: "inputPasswordChange" },
                    { tag: "re-entered", field: "inputPasswordChange2" }];
        }
        function test_returnInEachField(data) {
            type("inputOldPassword", "old1");
            type("inputPasswordChange", "newpass1");
            type("inputPasswordChange2", "newpass");
            f(data.field).setFocus();
            keyClick(Qt.Key_Return);
            compare(tovraWindow.accountCalls, [], "disabled: Return does nothing");
            compare(drawer.visible, true);

            type("inputPasswordChange2", "1");
            f(data.field).setFocus();
            keyClick(Qt.Key_Return);
            compare(tovraWindow.accountCalls, ["sigChangePassword|old1|newpass1"]);
            tryCompare(drawer, "visible", false);
            compare(tovraWindow.accountCalls.length, 1);
            compare(tovraWindow.connectionErrors, 0);
        }

        function test_buttonSendsReenteredAndEmptyCurrent() {
            type("inputPasswordChange", "Newpass!");
            type("inputPasswordChange2", "Newpass!");
            mouseClick(f("changePasswordBtn"));
            compare(tovraWindow.accountCalls, ["sigChangePassword||Newpass!"]);
            tryCompare(drawer, "visible", false);
        }

        function test_offlineClosesAndShowsConnectionError() {
            tovraDashboardData.isServerConnected = false;
            type("inputOldPassword", "old1");
            type("inputPasswordChange", "newpass1");
            type("inputPasswordChange2", "newpass1");
            mouseClick(f("changePasswordBtn"));
            compare(tovraWindow.accountCalls, []);
            compare(tovraWindow.connectionErrors, 1);
            tryCompare(drawer, "visible", false);
        }

        function test_reopenedEmptyAndMasked() {
            var fields = ["inputOldPassword", "inputPasswordChange", "inputPasswordChange2"];
            for (var i = 0; i < 3; ++i) {
                type(fields[i], "password" + i);
                mouseClick(f("show" + i));
                compare(f("show" + i).text, "HIDE");
                compare(f(fields[i]).editEchoMode, TextInput.Normal);
            }
            mouseClick(f("backButton"));
            tryCompare(drawer, "visible", false);
            openDrawer();
            for (var j = 0; j < 3; ++j) {
                compare(f(fields[j]).text, "");
                compare(f(fields[j]).iconImgFileName, "");
                compare(f(fields[j]).editEchoMode, TextInput.Password);
                compare(f("show" + j).text, "SHOW");
            }
            verify(f("minCharLabel").visible);
        }
    }
}
