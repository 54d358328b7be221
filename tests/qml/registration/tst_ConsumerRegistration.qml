import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/registration"
import "qrc:/style.js" as TovraStyle

// The two consumer account screens over the recording window and provisioning fakes, with the
// program's own user-name validator: which names and passwords enable the button, what is sent,
// the Return paths, the busy state, the outcome (regStatus 2) under each interface generation,
// and the ways out.
Item {
    id: scene
    width: 1020
    height: 675

    // Before any screen: their bindings read the validator by name.
    PublishedUsernameValidator { }

    Component {
        id: classicComponent
        MessengerRegistration { width: scene.width; height: scene.height }
    }

    Component {
        id: ngComponent
        MessengerRegistrationNG { width: scene.width; height: scene.height }
    }

    SignalSpy { id: createSpy; target: tovraWindow; signalName: "createAccount" }
    SignalSpy { id: linkSpy; target: tovraWindow; signalName: "hyperlinkClicked" }
    SignalSpy { id: leaveSpy }

    TestCase {
        name: "ConsumerRegistration"
        when: windowShown

        readonly property string classicCheck: "qrc:///images/icon_check_green_checked.png"

        property Item screen: null
        property var kind: null

        readonly property var classic: ({
            tag: "classic", component: classicComponent, button: "register_button", nextGen: false,
            idleLabel: "Sign Up", busyLabel: "Creating account...", leave: "switchToSignIn"
        })
        readonly property var ng: ({
            tag: "next generation", component: ngComponent, button: "createAccountBtn",
            nextGen: true, idleLabel: "SIGN UP", busyLabel: "CREATING ACCOUNT...",
            leave: "switchToSplash"
        })

        function init() {
            tovraSettings.isMessenger = true;
            tovraSettings.nextGenUI = false;
            userSelfProvisioningHelper.resetRecords();
            createSpy.clear();
            linkSpy.clear();
        }

        // A screen of that kind, shown and reset as the main window shows it.
        function make(k) {
            kind = k;
            tovraSettings.nextGenUI = k.nextGen;
            screen = createTemporaryObject(k.component, scene);
            verify(screen !== null);
            screen.reset();
            leaveSpy.target = null;
            leaveSpy.signalName = k.leave;
            leaveSpy.target = screen;
            leaveSpy.clear();
            userSelfProvisioningHelper.calls = [];
            return screen;
        }

        function child(name) { return findChild(screen, name); }
        function field(name) { return findChild(child(name), "lineEdit"); }
        function button() { return child(kind.button); }
        function label() {
            return kind.nextGen ? button().text : button().btnLabelText;
        }
        function clickButton() {
            mouseClick(kind.nextGen ? button() : findChild(button(), "outerborder"));
        }
        function check() { return kind.nextGen ? branding.stdCheckMark : classicCheck; }
        function spinner() { return child("accountSpinner"); }

        function fill(name, password, confirmation) {
            child("tovra_id").text = name;
            child("inputPasswordCreate").text = password;
            child("inputPasswordCreate2").text = confirmation;
        }

        function typeInto(name, text) {
            field(name).forceActiveFocus();
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i));
        }

        function pressReturnIn(name) {
            field(name).forceActiveFocus();
            keyClick(Qt.Key_Return);
        }

        function sent(i) { return Array.prototype.slice.call(createSpy.signalArguments[i]); }

        function bothKinds(rows) {
            var out = [];
            [classic, ng].forEach(function (k) {
                rows.forEach(function (row) {
                    var r = Object.assign({}, row);
                    r.tag = k.tag + ": " + row.tag;
                    r.kind = k;
                    out.push(r);
                });
            });
            return out;
        }

        // ---- user names, with a qualifying password pair

        function test_userName_data() {
            return bothKinds([
                { tag: "three letters", name: "abc", valid: false },
                { tag: "four letters", name: "abcd", valid: true },
                { tag: "fourteen letters", name: "abcdefghijklmn", valid: true },
                { tag: "digit first", name: "1abcd", valid: false },
                { tag: "digits after the first", name: "a123", valid: true },
                { tag: "space", name: "ab cd", valid: false },
                { tag: "underscore", name: "ab_cd", valid: false },
                { tag: "dot", name: "ab.cd", valid: false },
                { tag: "hyphen", name: "ab-cd", valid: false },
                { tag: "at-sign", name: "ab@cd", valid: false },
                { tag: "accents", name: "Jérôme", valid: true, sentAs: "jérôme" },
                { tag: "Cyrillic", name: "Иван", valid: true, sentAs: "иван" },
                { tag: "Han", name: "山田太郎", valid: true },
                { tag: "combining mark", name: "Ze\u0301ro", valid: true, sentAs: "ze\u0301ro" },
                { tag: "capitals", name: "NewUser1", valid: true, sentAs: "newuser1" },
                { tag: "empty", name: "", valid: false }
            ]);
        }

        function test_userName(data) {
            make(data.kind);
            fill(data.name, "pass", "pass");
            compare(child("tovra_id").validTovraID, data.valid);
            compare(child("tovra_id").iconImgFileName, data.valid ? check() : "");
            compare(button().enabled, data.valid);
            clickButton();
            if (!data.valid) {
                compare(createSpy.count, 0);
                return;
            }
            compare(createSpy.count, 1);
            compare(sent(0), [data.sentAs !== undefined ? data.sentAs : data.name, "pass"]);
        }

        function test_fieldTakesNoFifteenthCharacter_data() { return bothKinds([{ tag: "typed" }]); }

        function test_fieldTakesNoFifteenthCharacter(data) {
            make(data.kind);
            typeInto("tovra_id", "abcdefghijklmno");
            compare(child("tovra_id").text, "abcdefghijklmn");
            verify(child("tovra_id").validTovraID);
        }

        function test_everyNameChangeClearsTheInvalidAddressFlag_data() {
            return bothKinds([{ tag: "typed" }]);
        }

        function test_everyNameChangeClearsTheInvalidAddressFlag(data) {
            make(data.kind);
            userSelfProvisioningHelper.invalidEmailDomain = true;
            typeInto("tovra_id", "ab");
            compare(userSelfProvisioningHelper.callsOf("setInvalidEmail"), ["false", "false"]);
            verify(!userSelfProvisioningHelper.invalidEmailDomain);
            typeInto("inputPasswordCreate", "x");
            compare(userSelfProvisioningHelper.callsOf("setInvalidEmail").length, 2);
        }

        // ---- passwords, with an acceptable name; fields written in the order given

        function test_passwords_data() {
            return bothKinds([
                { tag: "three and three", steps: [["p", "abc"], ["c", "abc"]],
                  hint: true, pwIcon: false, confIcon: false, enabled: false },
                { tag: "four and four", steps: [["p", "abcd"], ["c", "abcd"]],
                  hint: false, pwIcon: true, confIcon: true, enabled: true, sends: "abcd" },
                { tag: "confirmation one shorter", steps: [["p", "abcde"], ["c", "abcd"]],
                  hint: false, pwIcon: true, confIcon: false, enabled: false },
                { tag: "confirmation one longer", steps: [["p", "abcd"], ["c", "abcde"]],
                  hint: false, pwIcon: true, confIcon: false, enabled: false },
                { tag: "case differs", steps: [["p", "abcd"], ["c", "ABCD"]],
                  hint: false, pwIcon: true, confIcon: false, enabled: false },
                { tag: "confirmation typed first", steps: [["c", "abcd"], ["p", "abcd"]],
                  hint: false, pwIcon: true, confIcon: true, enabled: true, sends: "abcd" },
                { tag: "password edited after a match", steps: [["p", "abcd"], ["c", "abcd"], ["p", "abcde"]],
                  hint: false, pwIcon: true, confIcon: false, enabled: false },
                { tag: "edited, then confirmed again", steps: [["p", "abcd"], ["c", "abcd"], ["p", "abcde"], ["c", "abcde"]],
                  hint: false, pwIcon: true, confIcon: true, enabled: true, sends: "abcde" },
                { tag: "password emptied after a match", steps: [["p", "abcd"], ["c", "abcd"], ["p", ""]],
                  hint: true, pwIcon: false, confIcon: false, enabled: false }
            ]);
        }

        function test_passwords(data) {
            make(data.kind);
            child("tovra_id").text = "abcd";
            data.steps.forEach(function (step) {
                child(step[0] === "p" ? "inputPasswordCreate" : "inputPasswordCreate2").text = step[1];
            });
            compare(child("minCharLabel").visible, data.hint);
            compare(child("inputPasswordCreate").iconImgFileName, data.pwIcon ? check() : "");
            compare(child("inputPasswordCreate2").iconImgFileName, data.confIcon ? check() : "");
            compare(screen.validPass, data.confIcon);
            compare(button().enabled, data.enabled);
            pressReturnIn("inputPasswordCreate2");
            compare(createSpy.count, data.enabled ? 1 : 0);
            if (data.enabled)
                compare(sent(0), ["abcd", data.sends]);
        }

        // A confirmation typed key by key: the button comes on with the last matching key only.
        function test_typedPasswords_data() { return bothKinds([{ tag: "typed" }]); }

        function test_typedPasswords(data) {
            make(data.kind);
            typeInto("tovra_id", "anna");
            typeInto("inputPasswordCreate", "s3cr");
            typeInto("inputPasswordCreate2", "s3c");
            verify(!button().enabled);
            verify(child("minCharLabel").visible === false);
            keyClick("r");
            verify(button().enabled);
            keyClick(Qt.Key_Backspace);
            verify(!button().enabled);
        }

        function test_showToggles_data() { return bothKinds([{ tag: "both" }]); }

        function test_showToggles(data) {
            make(data.kind);
            mouseClick(child("show1"));
            compare(child("show1").text, "HIDE");
            compare(child("inputPasswordCreate").editEchoMode, TextInput.Normal);
            compare(child("inputPasswordCreate2").editEchoMode, TextInput.Password);
            mouseClick(child("show2"));
            mouseClick(child("show1"));
            compare(child("show1").text, "SHOW");
            compare(child("inputPasswordCreate").editEchoMode, TextInput.Password);
            compare(child("inputPasswordCreate2").editEchoMode, TextInput.Normal);
            // A reset leaves the toggles as they are.
            screen.reset();
            compare(child("show2").text, "HIDE");
            compare(child("inputPasswordCreate2").editEchoMode, TextInput.Normal);
        }

        // ---- Return

        function test_returnPaths_data() {
            var rows = [];
            ["tovra_id", "inputPasswordCreate", "inputPasswordCreate2"].forEach(function (f) {
                rows.push({ tag: f + ", button enabled", field: f, pw: "abcd", sends: true });
                rows.push({ tag: f + ", button disabled", field: f, pw: "abc", sends: false });
            });
            return bothKinds(rows);
        }

        function test_returnPaths(data) {
            make(data.kind);
            fill("Anna", data.pw, data.pw);
            pressReturnIn(data.field);
            compare(createSpy.count, data.sends ? 1 : 0);
            if (data.sends)
                compare(sent(0), ["anna", data.pw]);
            // A second Return while busy starts nothing more.
            pressReturnIn(data.field);
            compare(createSpy.count, data.sends ? 1 : 0);
        }

        // ---- busy, and the outcome

        function test_busy_data() { return bothKinds([{ tag: "submitted" }]); }

        function test_busy(data) {
            make(data.kind);
            fill("Anna", "abcd", "abcd");
            compare(label(), data.kind.idleLabel);
            verify(!spinner().visible);
            clickButton();
            compare(createSpy.count, 1);
            compare(label(), data.kind.busyLabel);
            verify(spinner().visible);
            verify(spinner().playing);
            verify(!button().enabled);
            // Neither the button nor Return starts a second creation; the fields stay editable.
            clickButton();
            pressReturnIn("tovra_id");
            compare(createSpy.count, 1);
            verify(!field("inputPasswordCreate").readOnly);
            typeInto("inputPasswordCreate", "e");
            compare(child("inputPasswordCreate").text, "abcde");
            compare(child("tovra_id").text, "Anna");
        }

        function test_classicSignInLineOnlyWhileIdle() {
            make(classic);
            mouseClick(child("labelAccountRegistration"));
            compare(leaveSpy.count, 1);
            fill("Anna", "abcd", "abcd");
            clickButton();
            verify(!child("labelAccountRegistration").enabled);
            mouseClick(child("labelAccountRegistration"));
            compare(leaveSpy.count, 1);
        }

        // The status handler of each screen listens under its own generation only.
        function test_failureStatus_data() {
            return [
                { tag: "classic, classic generation", kind: classic, nextGen: false, heard: true },
                { tag: "classic, next generation", kind: classic, nextGen: true, heard: false },
                { tag: "next generation, classic generation", kind: ng, nextGen: false, heard: false },
                { tag: "next generation, next generation", kind: ng, nextGen: true, heard: true }
            ];
        }

        function test_failureStatus(data) {
            make(data.kind);
            tovraSettings.nextGenUI = data.nextGen;
            fill("Anna", "abcd", "abcd");
            clickButton();
            userSelfProvisioningHelper.regStatus = 0;
            compare(label(), data.kind.busyLabel);
            userSelfProvisioningHelper.regStatus = 2;
            if (!data.heard) {
                compare(label(), data.kind.busyLabel);
                verify(spinner().visible);
                verify(spinner().playing);
                return;
            }
            verify(!spinner().visible);
            verify(!spinner().playing);
            // Fields as typed, for another try (classic) or for going back (newer).
            compare(child("tovra_id").text, "Anna");
            compare(child("inputPasswordCreate").text, "abcd");
            compare(child("inputPasswordCreate2").text, "abcd");
            if (data.kind === classic) {
                compare(label(), "Sign Up");
                verify(button().enabled);
                verify(child("labelAccountRegistration").enabled);
                pressReturnIn("inputPasswordCreate");
                compare(createSpy.count, 2);
            } else {
                compare(label(), "CREATE ACCOUNT");
                verify(!button().enabled);
                verify(Qt.colorEqual(button().color, "#CDCDCD"));
                // Failed: nothing the user types or presses re-arms it.
                child("inputPasswordCreate").text = "wxyz";
                child("inputPasswordCreate2").text = "wxyz";
                verify(!button().enabled);
                pressReturnIn("inputPasswordCreate2");
                clickButton();
                compare(createSpy.count, 1);
            }
        }

        function test_failureStatusWhileIdle_data() { return bothKinds([{ tag: "idle" }]); }

        function test_failureStatusWhileIdle(data) {
            make(data.kind);
            fill("Anna", "abcd", "ab");
            userSelfProvisioningHelper.regStatus = 2;
            compare(label(), data.kind === classic ? "Sign Up" : "CREATE ACCOUNT");
            verify(!spinner().visible);
            compare(child("inputPasswordCreate2").text, "ab");
            compare(child("tovra_id").text, "Anna");
            child("inputPasswordCreate2").text = "abcd";
            verify(button().enabled);
        }

        // ---- reset and going back

        function test_reset_data() { return bothKinds([{ tag: "busy screen" }]); }

        function test_reset(data) {
            make(data.kind);
            fill("Anna", "abcd", "abcd");
            clickButton();
            userSelfProvisioningHelper.calls = [];
            screen.reset();
            compare(child("tovra_id").text, "");
            compare(child("inputPasswordCreate").text, "");
            compare(child("inputPasswordCreate2").text, "");
            compare(child("tovra_id").iconImgFileName, "");
            compare(child("inputPasswordCreate").iconImgFileName, "");
            compare(child("inputPasswordCreate2").iconImgFileName, "");
            verify(!screen.validPass);
            verify(child("minCharLabel").visible);
            compare(label(), data.kind.idleLabel);
            verify(!spinner().visible);
            verify(!spinner().playing);
            verify(!button().enabled);
            verify(field("tovra_id").activeFocus);
            compare(userSelfProvisioningHelper.callsOf("setInvalidEmail"), ["false"]);
            // Re-armed: a qualifying form enables the button again.
            fill("Berta", "wxyz", "wxyz");
            verify(button().enabled);
        }

        function test_ngBackWhileBusy() {
            make(ng);
            fill("Anna", "abcd", "abcd");
            clickButton();
            mouseClick(findChild(child("createAccountPanel"), "backButtonText"));
            compare(leaveSpy.count, 1);
            compare(child("tovra_id").text, "");
            compare(child("inputPasswordCreate").text, "");
            compare(label(), "SIGN UP");
            verify(!spinner().visible);
            verify(!spinner().playing);
            verify(button().bClickable);
            fill("Anna", "abcd", "abcd");
            verify(button().enabled);
            verify(Qt.colorEqual(button().color, branding.primaryColor));
        }

        function test_ngBackAfterFailure() {
            make(ng);
            tovraSettings.nextGenUI = true;
            fill("Anna", "abcd", "abcd");
            clickButton();
            userSelfProvisioningHelper.regStatus = 2;
            mouseClick(findChild(child("createAccountPanel"), "backButton"));
            compare(leaveSpy.count, 1);
            compare(label(), "SIGN UP");
            fill("Anna", "abcd", "abcd");
            verify(button().enabled);
        }

        // ---- texts

        function test_legalTexts() {
            make(classic);
            var privacy = child("legalLinks").text;
            verify(privacy.indexOf("href=\"" + branding.privacyPolicyURL + "\"") > 0, privacy);
            verify(privacy.indexOf("%") < 0, privacy);

            make(ng);
            var terms = child("legalLinks").text;
            var t = terms.indexOf("href=\"" + branding.termsOfUseURL + "\">Terms of Use");
            var p = terms.indexOf("href=\"" + branding.privacyPolicyURL + "\">Privacy Policy");
            verify(t > 0 && p > t, terms);
            verify(child("legalLinks").visible);
            verify(child("messengerWarning").visible);
        }

        function test_ngWithoutMessengerHidesWarningAndTerms() {
            tovraSettings.isMessenger = false;
            make(ng);
            verify(!child("legalLinks").visible);
            verify(!child("messengerWarning").visible);
        }

        function test_focusColours_data() { return bothKinds([{ tag: "name field" }]); }

        function test_focusColours(data) {
            make(data.kind);
            field("inputPasswordCreate").forceActiveFocus();
            compare(child("tovra_id").placeHolderTextColor, TovraStyle.lighterGray);
            compare(child("inputPasswordCreate").placeHolderTextColor, TovraStyle.darkerGray);
        }
    }
}
