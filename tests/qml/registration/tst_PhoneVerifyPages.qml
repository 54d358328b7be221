import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/registration"
import "qrc:/style.js" as TovraStyle
import "PageFakes.js" as Fakes

// The phone verification pages of both pagers and their shared six-digit code box, in a host that
// declares what a pager gives its pages.
Item {
    id: scene
    width: 1024
    height: 768

    signal switchToSignIn()

    Item { id: view; width: 520; height: 700 }
    QtObject { id: itemModel; property real itemOpacity: 0.6 }

    Component { id: classicComponent; UserSelfRegistrationVerifyPhone {} }
    Component { id: nativeComponent; UserNativeRegistrationPhoneVerify {} }

    // Somewhere for Tab to go, were the code box to let it through.
    TextInput { id: tabTarget; y: 740; width: 100; height: 20; activeFocusOnTab: true }

    // The same string drawn as plain text, to compare widths with.
    Text { id: plainReference; visible: false; textFormat: Text.PlainText }

    TestCase {
        name: "PhoneVerifyPages"
        when: windowShown

        property Item page: null
        property string kind: ""

        function init() {
            Fakes.reset(userSelfProvisioningHelper, environmentMgr, tovraSettings, tovraWindow);
        }

        function make(which) {
            kind = which;
            page = createTemporaryObject(which === "classic" ? classicComponent : nativeComponent, scene);
            verify(page !== null);
            page.setFocus();
            return page;
        }

        function child(name) { return findChild(page, name); }
        function code() { return child("codeContainer").confCode; }
        function tests() { return userSelfProvisioningHelper.callsOf("testEnteredSMSCode"); }
        function submitEnabled() { return child(kind === "classic" ? "verifySMSBtn" : "submitButton").enabled; }

        function type(keys) {
            for (var i = 0; i < keys.length; ++i) {
                var k = keys[i];
                if (typeof k === "string")
                    keyClick(k);
                else if (Array.isArray(k))
                    keyClick(k[0], k[1]);
                else
                    keyClick(k);
            }
        }

        function both(rows) {
            var out = [];
            ["classic", "native"].forEach(function (which) {
                rows.forEach(function (r) {
                    var row = Object.assign({}, r);
                    row.tag = which + ": " + r.tag;
                    row.kind = which;
                    if (which === "classic" && r.classicCode !== undefined)
                        row.code = r.classicCode;
                    out.push(row);
                });
            });
            return out;
        }

        // Key sequences on the code box → the code kept and the codes sent for testing.
        function test_codeKeys_data() {
            return both([
                { tag: "digits", keys: ["1", "2", "3"], code: "123", tested: [] },
                { tag: "keypad digits", keys: [[Qt.Key_4, Qt.KeypadModifier], [Qt.Key_2, Qt.KeypadModifier]],
                  code: "42", tested: [] },
                { tag: "seventh digit", keys: ["1", "2", "3", "4", "5", "6", "7"], code: "123456", tested: [] },
                { tag: "backspace on empty", keys: [Qt.Key_Backspace], code: "", tested: [] },
                { tag: "backspace at five", keys: ["1", "2", "3", "4", "5", Qt.Key_Backspace], code: "1234", tested: [] },
                { tag: "delete at five", keys: ["1", "2", "3", "4", "5", Qt.Key_Delete], code: "1234", tested: [] },
                { tag: "return at five", keys: ["1", "2", "3", "4", "5", Qt.Key_Return], code: "12345", tested: [] },
                { tag: "return at six", keys: ["9", "8", "7", "6", "5", "4", Qt.Key_Return],
                  code: "", classicCode: "987654", tested: ["987654"] },
                { tag: "enter at six", keys: ["1", "1", "2", "2", "3", "3", Qt.Key_Enter],
                  code: "", classicCode: "112233", tested: ["112233"] },
                { tag: "letters", keys: ["1", "a", "Z", "2"], code: "12", tested: [] },
                { tag: "tab", keys: ["1", Qt.Key_Tab, "2"], code: "12", tested: [] },
                { tag: "paste shortcut", keys: ["1", ["v", Qt.ControlModifier], [Qt.Key_Insert, Qt.ShiftModifier]],
                  code: "1", tested: [] }
            ]);
        }

        function test_codeKeys(data) {
            make(data.kind);
            type(data.keys);
            compare(code(), data.code);
            compare(tests(), data.tested);
            verify(child("codeContainer").activeFocus, "no key moves the focus away");
            for (var i = 0; i < 6; ++i)
                compare(findChild(child("digitBox" + i), "digitText").text, i < data.code.length ? data.code.charAt(i) : "");
        }

        // The classic page keeps a submitted code: Return tests it again.
        function test_classicSubmitsSameCodeAgain() {
            make("classic");
            type(["1", "2", "3", "4", "5", "6", Qt.Key_Return, Qt.Key_Return]);
            mouseClick(findChild(child("verifySMSBtn"), "outerborder"));
            compare(tests(), ["123456", "123456", "123456"]);
            compare(userSelfProvisioningHelper.verificationCodeCell, "123456");
            verify(submitEnabled());
        }

        function test_nativeSubmitButtonEmptiesCode() {
            make("native");
            var button = child("submitButton");
            type(["1", "2", "3", "4", "5"]);
            verify(!button.enabled);
            verify(Qt.colorEqual(button.color, "#CDCDCD"));
            mousePress(button);
            compare(tests(), []);
            type(["6"]);
            verify(button.enabled);
            verify(Qt.colorEqual(button.color, branding.primaryColor));
            mousePress(button);
            mouseRelease(button);
            compare(tests(), ["123456"]);
            compare(code(), "");
            verify(!button.enabled);
        }

        function test_currentBoxBar_data() {
            return both([{ tag: "none", digits: 0 }, { tag: "three", digits: 3 }, { tag: "full", digits: 6 }]);
        }
        function test_currentBoxBar(data) {
            make(data.kind);
            type("123456".substring(0, data.digits).split(""));
            for (var i = 0; i < 6; ++i)
                compare(findChild(child("digitBox" + i), "digitBar").height, i === data.digits ? 3 : 1, "box " + i);
            child("codeContainer").focus = false;
            scene.forceActiveFocus();
            for (var j = 0; j < 6; ++j)
                compare(findChild(child("digitBox" + j), "digitBar").height, 1, "unfocused box " + j);
        }

        // A press on the box takes the focus; it empties a full code only.
        function test_pressOnCodeBox_data() {
            return both([{ tag: "three digits", digits: "123", after: "123" },
                         { tag: "six digits", digits: "123456", after: "" }]);
        }
        function test_pressOnCodeBox(data) {
            make(data.kind);
            type(data.digits.split(""));
            scene.forceActiveFocus();
            verify(!child("codeContainer").activeFocus);
            mousePress(child("codeArea"));
            mouseRelease(child("codeArea"));
            verify(child("codeContainer").activeFocus);
            compare(code(), data.after);
        }

        // The verdict's lines follow the helper, not the typing; reset() empties the boxes only.
        function test_errorLines_data() { return both([{ tag: "lines" }]); }
        function test_errorLines(data) {
            make(data.kind);
            verify(!child("badSmsCodeLbl").visible);
            userSelfProvisioningHelper.invalidSmsCode = true;
            verify(child("badSmsCodeLbl").visible);
            verify(child("badSmsCodeLbl2").visible);
            type(["1", "2"]);
            verify(child("badSmsCodeLbl2").visible);
            page.reset();
            compare(code(), "");
            verify(child("badSmsCodeLbl").visible);
            var red = Qt.colorEqual(child("badSmsCodeLbl").color, "red");
            compare(red, data.kind === "native");
            userSelfProvisioningHelper.invalidSmsCode = false;
            verify(!child("badSmsCodeLbl").visible);
        }

        function test_classicButtonFollowsErrorLines() {
            make("classic");
            var button = child("verifySMSBtn");
            var box = child("codeContainer");
            compare(button.y, box.y + box.height + TovraStyle.zoom(20));
            userSelfProvisioningHelper.invalidSmsCode = true;
            var line = child("badSmsCodeLbl2");
            compare(button.y, line.y + line.height + TovraStyle.zoom(20));
            userSelfProvisioningHelper.invalidSmsCode = false;
            compare(button.y, box.y + box.height + TovraStyle.zoom(20));
        }

        function test_classicBackAndFlag() {
            make("classic");
            verify(!child("chosenFlagContainer").visible);
            userSelfProvisioningHelper.flagImg = "qrc:/images/flags/gb.png";
            verify(child("chosenFlagContainer").visible);
            compare(String(child("chosenFlag").source), "qrc:/images/flags/gb.png");
            type(["4", "2"]);
            mouseClick(findChild(child("cellConfBack"), "area"));
            compare(userSelfProvisioningHelper.calls, ["goBackOneStep"]);
            compare(code(), "42");
        }

        // The number is shown as typed: markup in it draws literally.
        function test_numberShownAsPlainText_data() {
            return both([{ tag: "markup", field: "" }]);
        }
        function test_numberShownAsPlainText(data) {
            make(data.kind);
            var label = child(data.kind === "classic" ? "cellConf3Lbl" : "popupPrimaryBody");
            var markup = "<b>N</b><img src=x>";
            userSelfProvisioningHelper.cellphone = markup;
            compare(label.text, markup);
            plainReference.font = label.font;
            plainReference.text = markup;
            compare(label.contentWidth, plainReference.contentWidth);
            userSelfProvisioningHelper.cellphone = "";
            compare(label.text, "");
        }

        // Native RESEND is locked for five seconds after a press; one real wait.
        function test_nativeResendLocksFiveSeconds() {
            make("native");
            var area = child("resendButton").area;
            mousePress(area);
            mouseRelease(area);
            compare(child("resendButton").text, "VERIFICATION CODE SENT");
            mousePress(area);
            mouseRelease(area);
            page.reset();
            compare(child("resendButton").text, "VERIFICATION CODE SENT");
            compare(userSelfProvisioningHelper.callsOf("sendPhoneVerification").length, 1);
            tryCompare(child("resendButton"), "text", "RESEND", TimeScale.scaledMs(5000) + 3000);
            mousePress(area);
            mouseRelease(area);
            compare(userSelfProvisioningHelper.callsOf("sendPhoneVerification").length, 2);
        }

        // Classic resending is never locked; the label returns five seconds later.
        function test_classicResendNeverLocked() {
            make("classic");
            var area = child("resendArea");
            mousePress(area);
            mouseRelease(area);
            mousePress(area);
            mouseRelease(area);
            compare(userSelfProvisioningHelper.callsOf("sendPhoneVerification").length, 2);
            compare(child("resendCellLbl").text, "Verification text sent...");
            tryCompare(child("resendCellLbl"), "text", "Resend verification text", TimeScale.scaledMs(5000) + 3000);
        }
    }
}
