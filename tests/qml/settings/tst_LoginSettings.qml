import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/settings"
import "qrc:/style.js" as TovraStyle

// The login settings drawer: the auto-login switch through its states (off, waiting for the
// password, submitted, on) against every answer, the refusals, reset(), and the two-factor leave
// field with its answers. The settings stand-in answers as the facade and the controller do.
Item {
    id: scene
    width: 1000
    height: 700

    Component {
        id: drawerComponent
        LoginSettings { width: 650; height: 700 }
    }

    WarningWatch { id: warnings }

    TestCase {
        name: "LoginSettings"
        when: windowShown

        readonly property string checkIcon: "qrc:///images/icon_check_green_checked.png"
        readonly property string wrongPassword: "Incorrect credentials - please try again."

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraSettings.resetStandIn();
            tovraSettings.ssoEnabled = false;
            tovraWindow.resetRecords();
            tovraWindow.settingsCalls = [];
            tovraWindow.autoLoginAnswersAtOnce = true;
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
            drawer = drawer || made();
            drawer.openDrawer();
            tryCompare(drawer.panel, "x", 0);
            tryCompare(drawer.panel, "opacity", 1);
            return drawer;
        }

        function part(drawer, name) {
            var item = findChild(drawer, name);
            verify(item !== null, name);
            return item;
        }

        function inner(field) {
            return findChild(field, "lineEdit");
        }

        function boxes() {
            return tovraWindow.messageBoxes.map(function (b) { return [b.msg, b.title]; });
        }

        // Switched on with nothing in the way: the password field shows, focused; nothing is sent.
        function waiting(drawer) {
            var option = part(drawer, "optionAutoLogin");
            mouseClick(option);
            verify(option.checked);
            var field = part(drawer, "verifyPassword");
            verify(field.visible);
            verify(inner(field).activeFocus);
            return field;
        }

        function submit(field, password) {
            inner(field).text = password;
            keyClick(Qt.Key_Return);
        }

        function test_frameAndFocus() {
            var drawer = opened();
            compare(findChild(drawer, "panel"), drawer.panel);
            compare(drawer.drawerTitle.text, "Login Settings");
            compare(part(drawer, "optionAutoLogin").text, "Enable Auto-login");
            verify(part(drawer, "optionAutoLogin").activeFocus);
            verify(!part(drawer, "verifyPassword").visible);
            verify(!part(drawer, "option2FA").visible, "no edition here shows the 2FA switch");
            verify(!part(drawer, "qrCodeVerify").visible);
            compare(inner(part(drawer, "verifyPassword")).echoMode, TextInput.Password);
        }

        function test_switchOnWaitsForThePassword() {
            var drawer = opened();
            waiting(drawer);
            compare(tovraSettings.calls, []);
            compare(tovraWindow.settingsCalls, []);
            compare(boxes(), []);
        }

        // Refused on the screen: message, switch back off, nothing sent, no field.
        function test_refusedOnScreen_data() {
            return [
                { tag: "always re-authenticate", reauth: true, enabled2FA: false },
                { tag: "2FA enabled", reauth: false, enabled2FA: true },
                { tag: "both", reauth: true, enabled2FA: true }
            ];
        }

        function test_refusedOnScreen(data) {
            tovraSettings.alwaysReauthenticate = data.reauth;
            tovraSettings.store(false, data.enabled2FA, false);
            var drawer = opened();
            var option = part(drawer, "optionAutoLogin");
            mouseClick(option);
            verify(!option.checked);
            verify(option.enabled);
            verify(!part(drawer, "verifyPassword").visible);
            compare(boxes(), [["Reauthentication and/or 2FA enabled.", "Changing auto login setting is not allowed."]]);
            compare(tovraSettings.calls, []);
            compare(tovraWindow.settingsCalls, []);
        }

        // The answers to a submitted password, through the real order: emit, answer, clear.
        function test_submitted_data() {
            return [
                { tag: "right", password: "secret-pass", stored: true, checked: true, fieldShown: false,
                  boxes: [] },
                { tag: "wrong", password: "not-it", stored: false, checked: true, fieldShown: true,
                  boxes: [["Incorrect credentials - please try again.", ""]] },
                { tag: "empty", password: "", stored: false, checked: true, fieldShown: true,
                  boxes: [["Incorrect credentials - please try again.", ""]] },
                // 2FA active without the enabled flag: the facade refuses a right password.
                { tag: "facade refuses", password: "secret-pass", active2FA: true, stored: false, checked: false,
                  fieldShown: false, boxes: [["Could not enable auto login.", "2FA is set"]] }
            ];
        }

        function test_submitted(data) {
            tovraSettings.store(false, false, !!data.active2FA);
            var drawer = opened();
            var option = part(drawer, "optionAutoLogin");
            // The leave field took the focus on opening; the switch is still reached by the mouse.
            var field = waiting(drawer);
            submit(field, data.password);
            compare(tovraWindow.settingsCalls, ["turnOnAutoLogin|" + data.password]);
            compare(tovraSettings.isAutoLoginEnabled, data.stored);
            compare(boxes(), data.boxes);
            compare(option.checked, data.checked);
            verify(option.enabled);
            compare(field.visible, data.fieldShown);
            compare(field.text, "", "cleared after every Return");
            if (data.fieldShown)
                verify(inner(field).activeFocus, "focused for another try");
            compare(String(field.iconImgFileName), "");
        }

        function test_wrongThenRight() {
            var drawer = opened();
            var field = waiting(drawer);
            submit(field, "nope");
            submit(field, "secret-pass");
            verify(tovraSettings.isAutoLoginEnabled);
            verify(!field.visible);
            compare(tovraWindow.settingsCalls, ["turnOnAutoLogin|nope", "turnOnAutoLogin|secret-pass"]);
            compare(boxes(), [[wrongPassword, ""]]);
        }

        // Between the emit and a late answer the switch is disabled; the answer enables it again.
        function test_submittedStateWithALateAnswer() {
            tovraWindow.autoLoginAnswersAtOnce = false;
            var drawer = opened();
            var option = part(drawer, "optionAutoLogin");
            var field = waiting(drawer);
            submit(field, "secret-pass");
            verify(option.checked);
            verify(!option.enabled);
            verify(field.visible);
            compare(field.text, "");
            tovraSettings.slotTurnOnAutoLogin("secret-pass");
            verify(option.enabled);
            verify(!field.visible);
            verify(option.checked);
        }

        function test_switchOffWhileWaitingSendsNothing() {
            var drawer = opened();
            var option = part(drawer, "optionAutoLogin");
            var field = waiting(drawer);
            inner(field).text = "half-typed";
            mouseClick(option);
            verify(!option.checked);
            verify(!field.visible);
            compare(field.text, "", "nothing typed stays behind");
            compare(tovraSettings.calls, []);
            compare(tovraWindow.settingsCalls, []);
        }

        function test_switchOffWhileOn() {
            tovraSettings.store(true, false, false);
            var drawer = opened();
            var option = part(drawer, "optionAutoLogin");
            verify(option.checked);
            mouseClick(option);
            compare(tovraSettings.calls, ["setAutoLoginEnabled|false"]);
            verify(!tovraSettings.isAutoLoginEnabled);
            verify(!option.checked);
            verify(option.enabled);
            compare(boxes(), []);
        }

        function test_decorations() {
            var drawer = opened();
            var field = waiting(drawer);
            compare(String(field.placeHolderTextColor), TovraStyle.darkerGray);
            inner(field).text = "a";
            compare(String(field.iconImgFileName), checkIcon);
            inner(field).text = "";
            compare(String(field.iconImgFileName), "");
            part(drawer, "optionAutoLogin").forceActiveFocus();
            compare(String(field.placeHolderTextColor), TovraStyle.lighterGray);
        }

        // reset() re-reads both switches and takes an open password field away, emptied.
        function test_reopenRereadsAndHidesTheField() {
            var drawer = opened();
            var option = part(drawer, "optionAutoLogin");
            var field = waiting(drawer);
            inner(field).text = "typed";
            drawer.closeDrawer();
            verify(!field.visible);
            compare(field.text, "");
            verify(!option.checked, "re-read: off");
            tryCompare(drawer, "visible", false);
            tovraSettings.store(true, false, false);
            opened(drawer);
            verify(option.checked, "re-read on opening");
            verify(!field.visible);
            compare(tovraSettings.calls, []);
        }

        function test_ssoHidesTheSwitch() {
            tovraSettings.ssoEnabled = true;
            var drawer = opened();
            verify(!part(drawer, "optionAutoLogin").visible);
        }

        // 2FA active, enabled flag off: the leave field shows and takes the focus; a right code
        // ends 2FA and brings "EQUAL", which shows nothing.
        function test_leaveFieldRightCode() {
            tovraSettings.store(false, false, true);
            var drawer = opened();
            var code = part(drawer, "qrCodeVerify");
            verify(code.visible);
            verify(inner(code).activeFocus);
            compare(inner(code).maximumLength, 375);
            inner(code).text = "1";
            compare(String(code.iconImgFileName), "", "one character shows no check");
            inner(code).text = "12";
            compare(String(code.iconImgFileName), checkIcon);
            inner(code).text = "123456";
            keyClick(Qt.Key_Return);
            compare(tovraSettings.calls, ["set2FAActive|false|123456"]);
            compare(code.text, "");
            verify(code.visible, "waits for the server");
            tovraSettings.completeTwoFactor(true);
            compare(tovraSettings.calls, ["set2FAActive|false|123456", "set2FAEnabled|false"]);
            verify(!code.visible);
            compare(boxes(), []);
        }

        function test_leaveFieldWrongCode() {
            tovraSettings.store(false, false, true);
            var drawer = opened();
            var code = part(drawer, "qrCodeVerify");
            inner(code).text = "000";
            keyClick(Qt.Key_Return);
            tovraSettings.completeTwoFactor(false);
            compare(boxes(), [["Please contact administrator if problem continues.",
                               "2FA Deactivation failed, invalid verification code."]]);
            verify(!code.visible, "hidden until the next reset");
            drawer.closeDrawer();
            tryCompare(drawer, "visible", false);
            opened(drawer);
            verify(code.visible);
            verify(inner(code).activeFocus);
        }

        // Hidden, the field sends nothing on Return.
        function test_leaveFieldHiddenSendsNothing() {
            tovraSettings.store(false, true, true);
            var drawer = opened();
            var code = part(drawer, "qrCodeVerify");
            verify(!code.visible, "the enabled flag is on");
            code.returnKeyPressed();
            compare(tovraSettings.calls, []);
        }

        // The answers of the 2FA-enabled flag on their own, also while the drawer is closed.
        function test_twoFactorEnabledAnswers_data() {
            return [
                { tag: "error", isError: true, url: "https://setup", box: true, enabledAfter: false },
                { tag: "equal", isError: true, url: "EQUAL", box: false, enabledAfter: false },
                { tag: "disabled", isError: false, url: "", box: false, enabledAfter: true }
            ];
        }

        function test_twoFactorEnabledAnswers(data) {
            tovraSettings.store(false, true, false);
            var drawer = made();
            var option = part(drawer, "optionAutoLogin");
            var option2FA = part(drawer, "option2FA");
            option.enabled = false;
            verify(option2FA.checked);
            tovraSettings.is2FAEnabledChanged(data.isError, data.url);
            compare(boxes(), data.box ? [["Please contact administrator if problem continues.",
                                          "QR Code retrieval failed for Two-factor authorization\nsetup."]] : []);
            if (data.isError)
                verify(!option2FA.checked);
            compare(option.enabled, data.enabledAfter);
        }

        // An error answer after 2FA has ended shows nothing.
        function test_twoFactorActiveErrorAfterEnding() {
            var drawer = made();
            tovraSettings.is2FAActiveChanged(true);
            compare(boxes(), []);
            verify(!part(drawer, "option2FA").checked);
        }
    }
}
