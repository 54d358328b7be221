import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/registration"
import "PageFakes.js" as Fakes

// The e-mail confirmation pages of both pagers, in a host that declares what a pager gives them.
Item {
    id: scene
    width: 1024
    height: 768

    signal switchToSignIn()

    Item { id: view; width: 520; height: 700 }
    QtObject { id: itemModel; property real itemOpacity: 0.6 }

    Component { id: classicComponent; UserSelfRegistrationVerifyEmail {} }
    Component { id: nativeComponent; UserNativeRegistrationEmailVerify {} }

    Text { id: plainReference; visible: false; textFormat: Text.PlainText }

    TestCase {
        name: "EmailVerifyPages"
        when: windowShown

        property Item page: null

        function init() {
            Fakes.reset(userSelfProvisioningHelper, environmentMgr, tovraSettings, tovraWindow);
        }

        function make(which) {
            page = createTemporaryObject(which === "classic" ? classicComponent : nativeComponent, scene);
            verify(page !== null);
            return page;
        }

        function child(name) { return findChild(page, name); }
        function begins() { return userSelfProvisioningHelper.callsOf("cloudBegin"); }
        function addressLabel(which) { return child(which === "classic" ? "emailConfLbl3" : "popupPrimaryBody"); }
        function press(item) {
            mousePress(item);
            mouseRelease(item);
        }

        // The address follows the helper and draws as typed; the resend sends what the helper holds
        // (the helper itself ignores an empty invite code).
        function test_addressAndResendArguments_data() {
            return [
                { tag: "classic", kind: "classic", code: "INV-1" },
                { tag: "native", kind: "native", code: "INV-1" },
                { tag: "classic, forgotten password", kind: "classic", code: "" },
                { tag: "native, forgotten password", kind: "native", code: "" }
            ];
        }
        function test_addressAndResendArguments(data) {
            make(data.kind);
            userSelfProvisioningHelper.email = "ann@example.com";
            userSelfProvisioningHelper.invitecode = data.code;
            var label = addressLabel(data.kind);
            compare(label.text, "ann@example.com");
            userSelfProvisioningHelper.email = "<b>N</b><img src=x>@example.com";
            compare(label.text, "<b>N</b><img src=x>@example.com");
            plainReference.font = label.font;
            plainReference.text = label.text;
            compare(label.contentWidth, plainReference.contentWidth);
            press(data.kind === "classic" ? child("resendArea") : child("resendButton").area);
            compare(begins(), ["<b>N</b><img src=x>@example.com|" + data.code]);
            compare(child(data.kind === "classic" ? "resendLbl" : "resendButton").text,
                    data.kind === "classic" ? "Verification email sent..." : "VERIFICATION EMAIL SENT...");
        }

        function test_nativeResendLockedFiveSeconds() {
            make("native");
            userSelfProvisioningHelper.email = "ann@example.com";
            userSelfProvisioningHelper.invitecode = "INV-1";
            var area = child("resendButton").area;
            press(area);
            press(area);
            page.reset();
            compare(begins().length, 1);
            compare(child("resendButton").text, "VERIFICATION EMAIL SENT...");
            tryCompare(child("resendButton"), "text", "RESEND VERIFICATION EMAIL", TimeScale.scaledMs(5000) + 3000);
            press(area);
            compare(begins().length, 2);
        }

        function test_classicResendNeverLocked() {
            make("classic");
            userSelfProvisioningHelper.email = "ann@example.com";
            userSelfProvisioningHelper.invitecode = "INV-1";
            var area = child("resendArea");
            press(area);
            press(area);
            compare(begins().length, 2);
            tryCompare(child("resendLbl"), "text", "Resend verification email", TimeScale.scaledMs(5000) + 3000);
        }

        function test_classicBackArrow() {
            make("classic");
            mouseClick(findChild(child("emailConfBack"), "area"));
            compare(userSelfProvisioningHelper.calls, ["goBackOneStep"]);
        }

        // A long address wraps inside its 400 pixels; icon and address stay centred together.
        function test_classicLongAddressWraps() {
            make("classic");
            userSelfProvisioningHelper.email = "a.very.long.mailbox.name.for.testing.wraps@subdomain.example-company-with-long-name.com";
            var label = child("emailConfLbl3");
            verify(label.lineCount > 1);
            verify(label.paintedWidth <= 400);
            var container = child("emailConfLbl3Container");
            compare(container.width, label.paintedWidth + 10);
            var row = child("emailConfContainer");
            compare(Math.round(row.x + row.width / 2), Math.round(page.width / 2));
        }

        function test_classicInstructionNamesSender() {
            make("classic");
            compare(child("emailConf4Lbl").text, "Click the link in the email from @tovra.invalid\nto verify and continue.");
        }
    }
}
