import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/registration"
import "PageFakes.js" as Fakes

// The phone number pages of both pagers, in a host that declares what a pager gives its pages.
Item {
    id: scene
    width: 1024
    height: 768

    signal switchToSignIn()

    Item { id: view; width: 520; height: 700 }
    QtObject { id: itemModel; property real itemOpacity: 0.6 }

    Component { id: classicComponent; UserSelfRegistrationEnterPhone {} }
    Component { id: nativeComponent; UserNativeRegistrationPhoneEnter {} }

    SignalSpy { id: flagSpy; target: userSelfProvisioningHelper; signalName: "flagImgChanged" }
    LogLineWatch { id: logLines }

    WarningWatch { id: warnings }

    TestCase {
        name: "PhonePages"
        when: windowShown

        property Item page: null
        property string kind: ""

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function init() {
            Fakes.reset(userSelfProvisioningHelper, environmentMgr, tovraSettings, tovraWindow);
            flagSpy.clear();
        }

        function make(which) {
            kind = which;
            page = createTemporaryObject(which === "classic" ? classicComponent : nativeComponent, scene);
            verify(page !== null);
            return page;
        }

        function child(name) { return findChild(page, name); }
        function selector() { return child("countryCodeSelector"); }
        function entry() { return findChild(selector(), "phoneEntry"); }
        function sendEnabled() { return child(kind === "classic" ? "sendSMSBtn" : "submitButton").enabled; }
        function sends() { return userSelfProvisioningHelper.callsOf("sendPhoneVerification").length; }

        function typeNumber(text) {
            entry().forceActiveFocus();
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i));
        }
        // The classic page's button, or the native SUBMIT (shown in the professional edition).
        function pressSend() {
            if (kind === "classic")
                mouseClick(findChild(child("sendSMSBtn"), "outerborder"));
            else
                mouseClick(child("submitButton"));
        }

        function test_numberLength_data() {
            var rows = [
                { name: "7 digits", typed: "5551234", enabled: false, sent: "" },
                { name: "8 digits", typed: "55512345", enabled: true, sent: "+155512345" },
                { name: "15 digits", typed: "123456789012345", enabled: true, sent: "+1123456789012345" },
                { name: "a 16th digit comes off", typed: "1234567890123456", enabled: true,
                  sent: "+1123456789012345" },
                { name: "dashes are not digits", typed: "555-123-4", enabled: false, sent: "" },
                { name: "dashes are not sent", typed: "555-123-45", enabled: true, sent: "+155512345" }
            ];
            var out = [];
            for (var kindName of ["classic", "native"]) {
                for (var row of rows)
                    out.push({ tag: kindName + ", " + row.name, kind: kindName, typed: row.typed,
                               enabled: row.enabled, sent: row.sent });
            }
            return out;
        }
        function test_numberLength(data) {
            make(data.kind);
            typeNumber(data.typed);
            compare(sendEnabled(), data.enabled);
            keyClick(Qt.Key_Return);
            compare(sends(), data.enabled ? 1 : 0);
            compare(userSelfProvisioningHelper.cellphone, data.sent);
        }

        // Nothing guards against a second send while the pager scrolls on.
        function test_eachPressSendsTheFullNumber_data() {
            return [ { tag: "classic", kind: "classic" }, { tag: "native", kind: "native" } ];
        }
        function test_eachPressSendsTheFullNumber(data) {
            tovraSettings.isProfessional = true;
            make(data.kind);
            selector().select("gb", "44");
            typeNumber("7700900123");
            pressSend();
            compare(userSelfProvisioningHelper.cellphone, "+447700900123");
            compare(sends(), 1);
            pressSend();
            compare(sends(), 2);
            verify(sendEnabled());
        }

        function test_flagCopiedOnlyOnChange_data() {
            return [ { tag: "classic", kind: "classic" }, { tag: "native", kind: "native" } ];
        }
        function test_flagCopiedOnlyOnChange(data) {
            userSelfProvisioningHelper.flagImg = "kept";
            flagSpy.clear();
            make(data.kind);
            compare(userSelfProvisioningHelper.flagImg, "kept");   // the first flag is not copied
            selector().select("gb", "44");
            compare(userSelfProvisioningHelper.flagImg, "qrc:/images/flags/gb.png");
            compare(flagSpy.count, 1);
            selector().select("gb", "44");                    // the same country again
            compare(flagSpy.count, 1);
            page.reset();                                        // back to the default country
            compare(userSelfProvisioningHelper.flagImg, "qrc:/images/flags/us.png");
            compare(flagSpy.count, 2);
            page.reset();                                        // already there: nothing to copy
            compare(flagSpy.count, 2);
        }

        function test_resetAndFocus_data() {
            return [ { tag: "classic", kind: "classic" }, { tag: "native", kind: "native" } ];
        }
        function test_resetAndFocus(data) {
            make(data.kind);
            page.setFocus();
            verify(entry().activeFocus);
            selector().select("de", "49");
            typeNumber("15123456789");
            verify(sendEnabled());
            page.reset();
            compare(entry().text, "");
            compare(selector().phoneNumber, "+1");
            compare(String(selector().flagImg), "qrc:/images/flags/us.png");
            verify(!sendEnabled());
        }

        function test_diagnosticLinesNameNoNumber_data() {
            return [ { tag: "classic", kind: "classic" }, { tag: "native", kind: "native" } ];
        }
        function test_diagnosticLinesNameNoNumber(data) {
            make(data.kind);
            typeNumber("5559876543");
            logLines.start();
            keyClick(Qt.Key_Return);
            var lines = logLines.take();
            logLines.stop();
            compare(sends(), 1);
            verify(lines.some(function (l) { return l.indexOf("phone verification requested") >= 0; }),
                   "the watch sees the page's lines");
            for (var line of lines)
                verify(line.indexOf("9876543") < 0, line);
        }

        function test_nativeButtonsShowInTheProfessionalEdition_data() {
            return [ { tag: "professional", professional: true }, { tag: "others", professional: false } ];
        }
        function test_nativeButtonsShowInTheProfessionalEdition(data) {
            tovraSettings.isProfessional = data.professional;
            make("native");
            compare(child("submitButton").visible, data.professional);
            compare(child("resendButton").visible, data.professional);
            // Return sends whether SUBMIT shows or not.
            typeNumber("55512345");
            keyClick(Qt.Key_Return);
            compare(sends(), 1);
            verify(Qt.colorEqual(child("submitButton").color, branding.primaryColor));
            // The typed number is drawn dark on the white card, not in the selector's default white.
            verify(Qt.colorEqual(entry().color, "#000000"));
        }

        // One real wait: the label turns 5 s after the first press, a second press not restarting it.
        function test_nativeResendAsksForTheEmailAgain() {
            tovraSettings.isProfessional = true;
            userSelfProvisioningHelper.email = "morgan@example.com";
            userSelfProvisioningHelper.invitecode = "4711";
            make("native");
            var label = child("resendButton");
            compare(label.text, "RESEND");
            // SUBMIT is drawn over the whole of RESEND; moved out of the way to reach it.
            child("submitButton").visible = false;
            var resend = child("resendButton").area;
            var started = Date.now();
            mousePress(resend, 2, 2);
            mouseRelease(resend, 2, 2);
            compare(label.text, "VERIFICATION EMAIL SENT...");
            mousePress(resend, 2, 2);
            mouseRelease(resend, 2, 2);
            compare(userSelfProvisioningHelper.callsOf("cloudBegin"),
                    ["morgan@example.com|4711", "morgan@example.com|4711"]);
            tryCompare(label, "text", "RESEND VERIFICATION EMAIL", TimeScale.scaledMs(15000));
            verify(Date.now() - started >= 4900, "not before its 5 s");
            page.reset();
            compare(label.text, "RESEND VERIFICATION EMAIL");
        }
    }
}
