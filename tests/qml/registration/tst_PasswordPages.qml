import QtQuick 2.15
import QtTest 1.2
import "qrc:/registration"
import "qrc:/style.js" as TovraStyle
import "PageFakes.js" as Fakes

// The password pages of both pagers and their shared pair of fields.
Item {
    id: scene
    width: 1024
    height: 768

    signal switchToSignIn()

    Item { id: view; width: 520; height: 700 }
    QtObject { id: itemModel; property real itemOpacity: 0.6 }

    Component { id: classicComponent; UserSelfRegistrationEnterPassword {} }
    Component { id: nativeComponent; UserNativeRegistrationPasswordEnter {} }

    TestCase {
        name: "PasswordPages"
        when: windowShown

        property Item page: null
        property string kind: ""

        function init() {
            Fakes.reset(userSelfProvisioningHelper, environmentMgr, tovraSettings, tovraWindow);
            tovraSettings.isEnterprise = false;
        }

        function make(which) {
            kind = which;
            page = createTemporaryObject(which === "classic" ? classicComponent : nativeComponent, scene);
            verify(page !== null);
            return page;
        }

        function child(name) { return findChild(page, name); }
        function field(n) { return child(n === 1 ? "inputPasswordCreate" : "inputPasswordCreate2"); }
        function button() { return child("createAccountBtn"); }
        function label() {
            return kind === "classic" ? button().btnLabelText : button().text;
        }
        function mark() {
            return kind === "classic" ? "qrc:///images/icon_check_green_checked.png" : branding.stdCheckMark;
        }
        function marks() { return [field(1).iconImgFileName !== "", field(2).iconImgFileName !== ""]; }
        function sent() { return userSelfProvisioningHelper.callsOf("registerWithPassword"); }

        function typeInto(n, text) {
            field(n).setFocus();
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i));
        }

        function both(rows) {
            var out = [];
            ["classic", "native"].forEach(function (which) {
                rows.forEach(function (r) {
                    var row = Object.assign({}, r);
                    row.tag = which + ": " + r.tag;
                    row.kind = which;
                    out.push(row);
                });
            });
            return out;
        }

        // First field, then confirmation, typed as keys → marks, hint, button.
        function test_rules_data() {
            return both([
                { tag: "seven, equal", first: "abcdefg", second: "abcdefg", marks: [false, false], hint: true, enabled: false },
                { tag: "eight, equal", first: "abcdefgh", second: "abcdefgh", marks: [true, true], hint: false, enabled: true },
                { tag: "confirmation one longer", first: "abcdefgh", second: "abcdefghi", marks: [true, false], hint: false, enabled: false },
                { tag: "confirmation one shorter", first: "abcdefghi", second: "abcdefgh", marks: [true, false], hint: false, enabled: false },
                { tag: "case differs", first: "Abcdefgh", second: "abcdefgh", marks: [true, false], hint: false, enabled: false },
                { tag: "trailing space", first: "abcdefgh ", second: "abcdefgh", marks: [true, false], hint: false, enabled: false },
                { tag: "leading spaces count", first: "  abcdef", second: "  abcdef", marks: [true, true], hint: false, enabled: true },
                { tag: "empty", first: "", second: "", marks: [false, false], hint: true, enabled: false }
            ]);
        }
        function test_rules(data) {
            make(data.kind);
            typeInto(1, data.first);
            typeInto(2, data.second);
            compare(marks(), data.marks);
            if (data.marks[0])
                compare(field(1).iconImgFileName, mark());
            compare(child("minCharLabel").visible, data.hint);
            compare(button().enabled, data.enabled);
            if (data.kind === "native")
                verify(Qt.colorEqual(button().color, data.enabled ? branding.primaryColor : "#CDCDCD"));
        }

        // The confirmation's mark is refreshed by its own edits only.
        function test_markFollowsConfirmationEditsOnly_data() { return both([{ tag: "order" }]); }
        function test_markFollowsConfirmationEditsOnly(data) {
            make(data.kind);
            typeInto(2, "abcdefgh");
            typeInto(1, "abcdefgh");
            verify(button().enabled);
            compare(marks(), [true, false]);
            typeInto(2, "x");
            keyClick(Qt.Key_Backspace);
            compare(marks(), [true, true]);
            typeInto(1, "x");
            verify(!button().enabled);
            compare(marks(), [true, true]);
        }

        // Return in either field submits once when the button is enabled.
        function test_returnSubmits_data() {
            return both([{ tag: "first field", field: 1 }, { tag: "confirmation", field: 2 }]);
        }
        function test_returnSubmits(data) {
            make(data.kind);
            typeInto(1, "secret12");
            typeInto(2, "secret1");
            keyClick(Qt.Key_Return);
            compare(sent(), []);
            typeInto(2, "2");
            field(data.field).setFocus();
            keyClick(Qt.Key_Return);
            keyClick(Qt.Key_Return);
            compare(sent(), ["secret12"]);
            compare(label(), data.kind === "classic" ? "Creating account..." : "CREATING ACCOUNT...");
            verify(child("accountSpinner").visible);
            verify(child("accountSpinner").playing);
            verify(!button().enabled);
            verify(!button().createAccountBtnEnabled);
            // reset() re-arms the button but keeps the busy look.
            page.reset();
            compare(field(1).text, "");
            compare(field(2).text, "");
            verify(button().createAccountBtnEnabled);
            verify(child("accountSpinner").playing);
            compare(label(), data.kind === "classic" ? "Creating account..." : "CREATING ACCOUNT...");
        }

        function test_clickSubmits_data() { return both([{ tag: "click" }]); }
        function test_clickSubmits(data) {
            make(data.kind);
            var target = data.kind === "classic" ? findChild(button(), "outerborder") : button();
            typeInto(1, "secret1");
            typeInto(2, "secret1");
            mouseClick(target);
            compare(sent(), []);
            typeInto(1, "2");
            typeInto(2, "2");
            mouseClick(target);
            mouseClick(target);
            compare(sent(), ["secret12"]);
        }

        function test_showHide_data() { return both([{ tag: "toggles" }]); }
        function test_showHide(data) {
            make(data.kind);
            mouseClick(child("show1"));
            compare(child("show1").text, "HIDE");
            compare(field(1).editEchoMode, TextInput.Normal);
            compare(field(2).editEchoMode, TextInput.Password);
            compare(child("show2").text, "SHOW");
            typeInto(1, "abc");
            page.reset();
            compare(field(1).text, "");
            compare(child("show1").text, "HIDE");
            compare(field(1).editEchoMode, TextInput.Normal);
            mouseClick(child("show1"));
            compare(child("show1").text, "SHOW");
            compare(field(1).editEchoMode, TextInput.Password);
        }

        function test_focusColours_data() { return both([{ tag: "colours" }]); }
        function test_focusColours(data) {
            make(data.kind);
            field(1).setFocus();
            verify(Qt.colorEqual(field(1).placeHolderTextColor, "#666666"));
            verify(Qt.colorEqual(field(2).placeHolderTextColor, "#999999"));
            field(2).setFocus();
            verify(Qt.colorEqual(field(1).placeHolderTextColor, "#999999"));
            verify(Qt.colorEqual(field(2).placeHolderTextColor, "#666666"));
        }

        // A failed registration (status 2) reaches the page of the generation in use only.
        function test_failedStatus_data() {
            return [
                { tag: "classic, classic screens", kind: "classic", nextGenUI: false, label: "Create account" },
                { tag: "classic, newer screens", kind: "classic", nextGenUI: true, label: "Creating account..." },
                { tag: "native, newer screens", kind: "native", nextGenUI: true, label: "CREATE ACCOUNT" },
                { tag: "native, classic screens", kind: "native", nextGenUI: false, label: "CREATING ACCOUNT..." }
            ];
        }
        function test_failedStatus(data) {
            tovraSettings.nextGenUI = data.nextGenUI;
            make(data.kind);
            typeInto(1, "secret12");
            typeInto(2, "secret12");
            page.submit();
            userSelfProvisioningHelper.regStatus = 2;
            compare(label(), data.label);
            var failed = data.label.indexOf("...") < 0;
            compare(child("accountSpinner").visible, !failed);
            verify(!button().enabled, "the button stays disabled");
            compare(field(1).text, "secret12");
        }

        function test_statusBeforeSubmit_data() {
            return [{ tag: "classic", kind: "classic", nextGenUI: false, label: "Create account" },
                    { tag: "native", kind: "native", nextGenUI: true, label: "CREATE ACCOUNT" }];
        }
        function test_statusBeforeSubmit(data) {
            tovraSettings.nextGenUI = data.nextGenUI;
            make(data.kind);
            userSelfProvisioningHelper.regStatus = 2;
            compare(label(), data.label);
            verify(!child("accountSpinner").visible);
        }

        function test_nativeHeaderAndInstruction_data() {
            return [
                { tag: "consumer", enterprise: false, professional: false, header: "ACTIVATE ACCOUNT" },
                { tag: "enterprise", enterprise: true, professional: false, header: "CREATE NEW PASSWORD" },
                { tag: "professional", enterprise: false, professional: true, header: "ACTIVATE ACCOUNT" }
            ];
        }
        function test_nativeHeaderAndInstruction(data) {
            tovraSettings.isEnterprise = data.enterprise;
            tovraSettings.isProfessional = data.professional;
            make("native");
            compare(child("createPasswordPanel").headerText, data.header);
            var instruction = child("passwordInstruction");
            compare(instruction.visible, data.professional);
            var panel = child("createPasswordPanel");
            var top = field(1).mapToItem(panel, 0, 0).y;
            compare(top, data.professional ? instruction.y + instruction.height + TovraStyle.zoom(60) : TovraStyle.zoom(159));
        }

        function test_nativeBackGoesToSplash() {
            make("native");
            typeInto(1, "abc");
            mouseClick(findChild(child("createPasswordPanel"), "backButton"));
            compare(tovraWindow.registrationCalls, ["showSplashScreen"]);
            compare(field(1).text, "abc");
        }

        function test_setFocusTakesFirstField_data() { return both([{ tag: "focus" }]); }
        function test_setFocusTakesFirstField(data) {
            make(data.kind);
            page.setFocus();
            keyClick("a");
            compare(field(1).text, "a");
        }
    }
}
