import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/registration"
import "qrc:/style.js" as TovraStyle
import "PageFakes.js" as Fakes

// The e-mail and invite-code pages of both pagers, in a host that declares what a pager gives its
// pages: `view`, `itemModel` and `switchToSignIn()`.
Item {
    id: scene
    width: 1024
    height: 768

    signal switchToSignIn()

    Item { id: view; width: 520; height: 700 }
    QtObject { id: itemModel; property real itemOpacity: 0.6 }

    Component { id: classicComponent; UserSelfRegistrationEnterEmail {} }
    Component { id: nativeComponent; UserNativeRegistrationEmailEnter {} }

    SignalSpy { id: signInSpy; target: scene; signalName: "switchToSignIn" }
    SignalSpy { id: linkSpy; target: tovraWindow; signalName: "hyperlinkClicked" }
    LogLineWatch { id: logLines }

    WarningWatch { id: warnings }

    TestCase {
        name: "EmailPages"
        when: windowShown

        property Item page: null
        property string kind: ""

        readonly property string email: "morgan@example.com"

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function init() {
            Fakes.reset(userSelfProvisioningHelper, environmentMgr, tovraSettings, tovraWindow);
            signInSpy.clear();
            linkSpy.clear();
        }

        function make(which, forgot) {
            kind = which;
            page = createTemporaryObject(which === "classic" ? classicComponent : nativeComponent, scene);
            verify(page !== null);
            if (forgot)
                page.forgotPasswordMode = true;
            return page;
        }

        function child(name) { return findChild(page, name); }
        function field(name) { return findChild(child(name), "lineEdit"); }
        function button() { return child("step1_registerBtn"); }
        function checkMark() {
            return kind === "classic" ? "qrc:///images/icon_check_green_checked.png" : branding.stdCheckMark;
        }

        function typeInto(name, text) {
            field(name).forceActiveFocus();
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i));
        }
        function returnIn(name) {
            field(name).forceActiveFocus();
            keyClick(Qt.Key_Return);
        }
        function clickButton() {
            mouseClick(kind === "classic" ? findChild(button(), "outerborder") : button());
        }
        function trigger(how) {
            if (how === "button")
                clickButton();
            else
                returnIn(how === "return in e-mail" ? "step1_email" : "step1_invitecode");
        }
        function begins() { return userSelfProvisioningHelper.callsOf("cloudBegin"); }
        function resets() { return userSelfProvisioningHelper.callsOf("forgotPasswordBegin"); }

        function test_variants_data() {
            var rows = [];
            for (var kindName of ["classic", "native"]) {
                for (var forgot of [false, true]) {
                    for (var onPrem of [false, true])
                        rows.push({ tag: kindName + (forgot ? ", forgotten" : ", registration")
                                         + (onPrem ? ", on premises" : ", hosted"),
                                    kind: kindName, forgot: forgot, onPrem: onPrem });
                }
            }
            return rows;
        }
        function test_variants(data) {
            environmentMgr.isOnPrem = data.onPrem;
            make(data.kind, data.forgot);
            compare(child("step1_invitecode").visible, !data.forgot);
            compare(child(data.kind === "classic" ? "legalLinksContainer" : "legalLinks").visible,
                    !data.forgot && !data.onPrem);
            if (data.kind === "classic") {
                compare(child("labelAccountRegistration").visible, !data.forgot);
                compare(child("backArrow").visible, data.forgot);
            } else {
                compare(child("helpIcon").visible, !data.forgot);
            }
        }

        // The consent box keeps its place when hidden, so the sign-in link does not move.
        function test_classicSignInLinkStaysOnPremises() {
            make("classic");
            var hostedY = child("labelAccountRegistration").y;
            environmentMgr.isOnPrem = true;
            verify(!child("legalLinksContainer").visible);
            compare(child("labelAccountRegistration").y, hostedY);
        }

        function test_enableRule_data() {
            return [
                { tag: "classic, registration", kind: "classic", forgot: false },
                { tag: "classic, forgotten", kind: "classic", forgot: true },
                { tag: "native, registration", kind: "native", forgot: false },
                { tag: "native, forgotten", kind: "native", forgot: true }
            ];
        }
        function test_enableRule(data) {
            make(data.kind, data.forgot);
            verify(!button().enabled);
            typeInto("step1_email", email);
            compare(child("step1_email").iconImgFileName, checkMark());
            compare(button().enabled, data.forgot);
            if (!data.forgot) {
                typeInto("step1_invitecode", "4");
                verify(button().enabled);                           // one character is enough...
                compare(child("step1_invitecode").iconImgFileName, "");   // ...but shows no mark
                typeInto("step1_invitecode", "7");
                compare(child("step1_invitecode").iconImgFileName, checkMark());
            }
            // An address the validator refuses takes the mark and the button away.
            typeInto("step1_email", "@");
            compare(child("step1_email").iconImgFileName, "");
            verify(!button().enabled);
            if (data.kind === "native")
                verify(Qt.colorEqual(button().color, "#CDCDCD"));
        }

        function test_oneRequestPerSubmission_data() {
            var rows = [];
            for (var kindName of ["classic", "native"]) {
                for (var how of ["button", "return in e-mail", "return in code"])
                    rows.push({ tag: kindName + ", " + how, kind: kindName, how: how });
            }
            return rows;
        }
        function test_oneRequestPerSubmission(data) {
            make(data.kind);
            typeInto("step1_email", " " + email);
            typeInto("step1_invitecode", "4711 ");
            verify(button().enabled);
            trigger(data.how);
            trigger(data.how);
            // As typed: the helper trims.
            compare(begins(), [" " + email + "|4711 "]);
            verify(!button().enabled);
            if (data.kind === "native")
                compare(child("step1_registerBtn").text,
                        data.how === "button" ? "VERIFICATION EMAIL SENT..." : "VERIFY");
        }

        function test_forgottenModeSendsTheAddressOnly_data() {
            return [ { tag: "classic", kind: "classic" }, { tag: "native", kind: "native" } ];
        }
        function test_forgottenModeSendsTheAddressOnly(data) {
            make(data.kind);
            typeInto("step1_invitecode", "leftover");
            page.forgotPasswordMode = true;
            typeInto("step1_email", email);
            clickButton();
            compare(resets(), [email]);
            compare(begins(), []);
            compare(child("step1_invitecode").text, "leftover");   // switching modes keeps texts
        }

        function test_rearmedOnlyByTheAddress_data() {
            return [ { tag: "classic", kind: "classic" }, { tag: "native", kind: "native" } ];
        }
        function test_rearmedOnlyByTheAddress(data) {
            make(data.kind);
            typeInto("step1_email", email);
            typeInto("step1_invitecode", "4711");
            clickButton();
            typeInto("step1_invitecode", "2");
            verify(!button().enabled);
            returnIn("step1_invitecode");
            compare(begins().length, 1);
            typeInto("step1_email", "x");
            keyClick(Qt.Key_Backspace);
            verify(button().enabled);
            if (data.kind === "native")
                compare(child("step1_registerBtn").text, "VERIFICATION EMAIL SENT...");
            clickButton();
            compare(begins(), [email + "|4711", email + "|47112"]);
        }

        function test_returnWhileDisabledDoesNothing_data() {
            return [ { tag: "classic", kind: "classic" }, { tag: "native", kind: "native" } ];
        }
        function test_returnWhileDisabledDoesNothing(data) {
            make(data.kind);
            typeInto("step1_email", "morgan@example");
            typeInto("step1_invitecode", "4711");
            verify(!button().enabled);
            returnIn("step1_email");
            returnIn("step1_invitecode");
            field("step1_invitecode").forceActiveFocus();
            keyClick(Qt.Key_Enter);
            compare(begins(), []);
        }

        function test_publicDomainWarning_data() {
            return [ { tag: "classic", kind: "classic" }, { tag: "native", kind: "native" } ];
        }
        function test_publicDomainWarning(data) {
            make(data.kind);
            var box = child("publicEmailWarningContainer");
            verify(!box.visible);
            typeInto("step1_email", "morgan@mail.example");
            typeInto("step1_invitecode", "4711");
            clickButton();
            userSelfProvisioningHelper.invalidEmailDomain = true;
            verify(box.visible);
            verify(child("publicEmailWarningText").text.indexOf("use an email from a work domain") > 0);
            if (data.kind === "classic")
                compare(button().y, box.y + box.height + TovraStyle.zoom(25));
            verify(!button().enabled);
            userSelfProvisioningHelper.calls = [];
            typeInto("step1_email", "x");
            verify(!box.visible);
            compare(userSelfProvisioningHelper.callsOf("setInvalidEmail"), ["false"]);
            if (data.kind === "classic")
                compare(button().y, child("step1_invitecode").y + child("step1_invitecode").height
                        + TovraStyle.zoom(25));
        }

        function test_resetEmptiesThePage_data() {
            return [ { tag: "classic", kind: "classic" }, { tag: "native", kind: "native" } ];
        }
        function test_resetEmptiesThePage(data) {
            make(data.kind);
            typeInto("step1_email", email);
            typeInto("step1_invitecode", "4711");
            clickButton();
            page.forgotPasswordMode = true;
            page.reset();
            compare(page.forgotPasswordMode, false);
            compare(child("step1_email").text, "");
            compare(child("step1_invitecode").text, "");
            compare(child("step1_email").iconImgFileName, "");
            compare(child("step1_invitecode").iconImgFileName, "");
            verify(!button().enabled);
            if (data.kind === "native")
                compare(child("step1_registerBtn").text, "VERIFY");
            // Armed again: a fresh address and code go out at once.
            typeInto("step1_email", email);
            typeInto("step1_invitecode", "99");
            clickButton();
            compare(begins().length, 2);
        }

        function test_focusAndLimit_data() {
            return [ { tag: "classic", kind: "classic" }, { tag: "native", kind: "native" } ];
        }
        function test_focusAndLimit(data) {
            make(data.kind);
            page.setFocus();
            verify(field("step1_invitecode").activeFocus);
            for (var i = 0; i < 66; ++i)
                keyClick("a");
            compare(child("step1_invitecode").text.length, 64);
        }

        function test_diagnosticLinesNameNoAddressOrCode_data() {
            return [ { tag: "classic", kind: "classic" }, { tag: "native", kind: "native" } ];
        }
        function test_diagnosticLinesNameNoAddressOrCode(data) {
            make(data.kind);
            typeInto("step1_email", email);
            typeInto("step1_invitecode", "XK42Q");
            logLines.start();
            clickButton();
            returnIn("step1_email");
            typeInto("step1_email", "x");
            returnIn("step1_invitecode");
            var lines = logLines.take();
            logLines.stop();
            compare(begins().length, 2);
            verify(lines.some(function (l) { return l.indexOf("begin requested") >= 0; }),
                   "the watch sees the page's lines");
            for (var line of lines) {
                verify(line.indexOf("morgan") < 0, line);
                verify(line.indexOf("XK42Q") < 0, line);
            }
        }

        function test_consentLinks_data() {
            return [
                { tag: "classic, terms", kind: "classic", url: branding.termsOfUseURL },
                { tag: "classic, privacy", kind: "classic", url: branding.privacyPolicyURL },
                { tag: "native, terms", kind: "native", url: branding.termsOfUseURL },
                { tag: "native, privacy", kind: "native", url: branding.privacyPolicyURL }
            ];
        }
        function test_consentLinks(data) {
            make(data.kind);
            var text = child("legalLinks");
            var at = Fakes.linkPoint(text, data.url);
            verify(at !== null, "link drawn");
            mouseClick(text, at.x, at.y);
            compare(linkSpy.count, 1);
            compare(linkSpy.signalArguments[0][0], data.url);
        }

        function test_classicNavigation() {
            make("classic");
            mouseClick(child("labelAccountRegistration"), 5, 5);   // the whole row is the link
            compare(signInSpy.count, 1);
            page.forgotPasswordMode = true;
            mouseClick(child("backArrow"));
            compare(userSelfProvisioningHelper.callsOf("goBackOneStep"), [""]);
        }

        function test_nativeBackKeepsTheTexts() {
            make("native");
            typeInto("step1_email", email);
            mouseClick(findChild(child("emailEnterPanel"), "backButton"));
            compare(tovraWindow.registrationCalls, ["showSplashScreen"]);
            compare(child("step1_email").text, email);
        }

        function test_nativeHelpPopup() {
            make("native");
            var panel = child("emailEnterPanel"), help = child("inviteHelp");
            mouseClick(child("helpIcon"));
            verify(!panel.visible);
            verify(help.visible);
            compare(help.headerImageResource, "qrc:///images/ic-email.png");
            mouseClick(findChild(help, "secondaryLinkArea"));
            compare(linkSpy.count, 1);
            compare(linkSpy.signalArguments[0][0], branding.questionsURL);
            verify(help.visible);
            page.reset();                  // leaves the popup as it is
            verify(help.visible);
            mouseClick(findChild(help, "closeButton"));
            verify(!help.visible);
            verify(panel.visible);
        }

        function test_nativeClearInviteCode_data() {
            return [ { tag: "registration", forgot: false }, { tag: "forgotten", forgot: true } ];
        }
        function test_nativeClearInviteCode(data) {
            make("native", data.forgot);
            typeInto("step1_email", email);
            if (!data.forgot)
                typeInto("step1_invitecode", "4711");
            clickButton();
            page.clearInviteCode();
            compare(child("step1_invitecode").text, "");
            compare(child("step1_registerBtn").text, "VERIFY");
            compare(child("step1_email").text, email);
            compare(button().enabled, data.forgot);
            if (!data.forgot) {
                verify(field("step1_invitecode").activeFocus);
                keyClick("5");
                verify(button().enabled);
            }
        }
    }
}
