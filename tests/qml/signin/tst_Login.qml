import QtQuick 2.15
import QtTest 1.2
import "qrc:/signin"
import "qrc:/style.js" as TovraStyle
import "SignInFakes.js" as Fakes

Item {
    id: scene
    width: 1024
    height: 768

    Component {
        id: loginComponent
        Login { width: scene.width; height: scene.height }
    }

    SignalSpy { id: signInSpy; signalName: "signIn" }
    SignalSpy { id: registerSpy; signalName: "switchToRegisterNative" }
    SignalSpy { id: forgotSpy; signalName: "switchToForgotPassword" }
    SignalSpy { id: resetDeviceSpy; target: tovraWindow; signalName: "sigResetDevice" }
    SignalSpy { id: linkSpy; target: tovraWindow; signalName: "hyperlinkClicked" }

    TestCase {
        name: "Login"
        when: windowShown

        property Item screen: null

        function init() {
            Fakes.reset(tovraSettings, tovraDashboardData, environmentMgr, tovraWindow);
            resetDeviceSpy.clear();
            linkSpy.clear();
        }

        function make() {
            screen = createTemporaryObject(loginComponent, scene);
            verify(screen !== null);
            signInSpy.target = screen;
            signInSpy.clear();
            registerSpy.target = screen;
            registerSpy.clear();
            forgotSpy.target = screen;
            forgotSpy.clear();
            return screen;
        }

        function child(name) { return findChild(screen, name); }
        function field(name) { return findChild(child(name), "lineEdit"); }
        function button() { return child("loginBtn"); }

        function pressReturnIn(name) {
            field(name).forceActiveFocus();
            keyClick(Qt.Key_Return);
        }

        function test_newUser() {
            environmentMgr.emailAsUserIdMode = true;
            make();
            compare(child("inputEmail").text, "");
            verify(!child("inputEmail").readOnly);
            verify(field("inputEmail").activeFocus);
            verify(!button().enabled);
            verify(child("labelAccountRegistration").visible);
            verify(!child("labelResetDevice").visible);
            compare(child("welcomeLabel").text, "Enter your email and password");
            compare(child("inputEmail").placeHolderText, "Email");
        }

        function test_newUserOnPremisesHasNoRegisterLink() {
            environmentMgr.isOnPrem = true;
            make();
            verify(!child("labelAccountRegistration").visible);
            compare(child("welcomeLabel").text, "Enter your username and password");
            compare(child("inputEmail").placeHolderText, "Username");
        }

        function test_knownUser_data() {
            return [
                { tag: "held password", password: "pw1", enabled: true },
                { tag: "no held password", password: "", enabled: false }
            ];
        }

        function test_knownUser(data) {
            // A stored name the validator would refuse still counts as the known user.
            tovraSettings.lastLoggedInUser = "x";
            tovraSettings.heldPassword = data.password;
            make();
            verify(child("inputEmail").readOnly);
            compare(child("inputEmail").textColor, TovraStyle.lighterGray);
            compare(child("inputEmail").iconImgFileName, "qrc:///images/icon_check_green_checked.png");
            verify(screen.validEmail);
            compare(child("inputPassword").text, data.password);
            verify(field("inputPassword").activeFocus);
            verify(child("labelResetDevice").visible);
            verify(!child("labelAccountRegistration").visible);
            compare(button().enabled, data.enabled);

            pressReturnIn("inputPassword");
            if (data.enabled) {
                compare(signInSpy.count, 1);
                compare(Fakes.args(signInSpy, 0), ["x", "pw1", ""]);
            } else {
                compare(signInSpy.count, 0);
                child("inputPassword").text = "typed";
                verify(button().enabled);
            }
        }

        function test_enablingRule_data() {
            return [
                { tag: "name of two", emailMode: false, id: "ab", pw: "p", otp: false, code: "", enabled: false },
                { tag: "name of three", emailMode: false, id: "abc", pw: "p", otp: false, code: "", enabled: true },
                { tag: "name off the rules", emailMode: false, id: "a b!", pw: "p", otp: false, code: "", enabled: false },
                { tag: "no password", emailMode: false, id: "abc", pw: "", otp: false, code: "", enabled: false },
                { tag: "address without at", emailMode: true, id: "nobody.example", pw: "p", otp: false, code: "", enabled: false },
                { tag: "address", emailMode: true, id: "a@b.example", pw: "p", otp: false, code: "", enabled: true },
                { tag: "address with blanks", emailMode: true, id: " a@b.example ", pw: "p", otp: false, code: "", enabled: true },
                { tag: "passcode missing", emailMode: true, id: "a@b.example", pw: "p", otp: true, code: "", enabled: false },
                { tag: "passcode typed", emailMode: true, id: "a@b.example", pw: "p", otp: true, code: "123456", enabled: true },
                { tag: "passcode without password", emailMode: true, id: "a@b.example", pw: "", otp: true, code: "1", enabled: false }
            ];
        }

        function test_enablingRule(data) {
            environmentMgr.emailAsUserIdMode = data.emailMode;
            make();
            child("inputEmail").text = data.id;
            child("inputPassword").text = data.pw;
            screen.activateOTPInput(data.otp);
            child("inputOTPCode").text = data.code;
            compare(button().enabled, data.enabled);
            compare(child("inputEmail").iconImgFileName,
                    screen.validEmail ? "qrc:///images/icon_check_green_checked.png" : "");

            mouseClick(findChild(button(), "outerborder"));
            if (data.enabled) {
                compare(signInSpy.count, 1);
                // The identity goes out as typed, blanks included.
                compare(Fakes.args(signInSpy, 0), [data.id, data.pw, data.code]);
            } else {
                compare(signInSpy.count, 0);
            }
        }

        function test_returnKeys() {
            make();
            child("inputEmail").text = "abc";
            child("inputPassword").text = "pw";
            pressReturnIn("inputEmail");
            compare(signInSpy.count, 0);

            screen.activateOTPInput(true);
            verify(field("inputOTPCode").activeFocus);
            verify(!child("rememberPassword").visible);
            pressReturnIn("inputPassword");
            compare(signInSpy.count, 0);
            verify(field("inputOTPCode").activeFocus);   // moved on, nothing sent

            pressReturnIn("inputOTPCode");                // no code yet: button disabled
            compare(signInSpy.count, 0);
            child("inputOTPCode").text = "4711";
            pressReturnIn("inputOTPCode");
            compare(signInSpy.count, 1);
            compare(Fakes.args(signInSpy, 0), ["abc", "pw", "4711"]);
        }

        function test_runningSignInLocksTheScreen() {
            make();
            child("inputEmail").text = "abc";
            child("inputPassword").text = "pw";
            screen.activateOTPInput(true);
            child("inputOTPCode").text = "1";
            tovraDashboardData.loginAnimation = true;
            verify(child("inputEmail").readOnly);
            verify(!child("inputPassword").enabled);
            compare(button().btnLabelText, "Signing in...");
            compare(button().btnTextColorActive, TovraStyle.darkerGray);
            verify(child("accountSpinner").visible);
            verify(button().enabled);   // the rule alone decides; the click handler checks the flag

            mouseClick(findChild(button(), "outerborder"));
            pressReturnIn("inputOTPCode");
            compare(signInSpy.count, 0);

            tovraDashboardData.loginAnimation = false;
            compare(button().btnLabelText, "Sign in");
            verify(child("inputPassword").enabled);
            verify(child("inputEmail").readOnly);   // a typed identity stays locked
            verify(child("labelResetDevice").visible);
            verify(!child("accountSpinner").visible);
            pressReturnIn("inputOTPCode");
            compare(signInSpy.count, 1);
        }

        function test_passwordReturnWhileSignInRunsSendsNothing() {
            make();
            child("inputEmail").text = "abc";
            child("inputPassword").text = "pw";
            field("inputPassword").forceActiveFocus();
            tovraDashboardData.loginAnimation = true;
            // The field is disabled; deliver the key to the widget's own handler path anyway.
            child("inputPassword").returnKeyPressed();
            compare(signInSpy.count, 0);
        }

        function test_newerInterfaceSwitchesReactionsOff() {
            tovraSettings.nextGenUI = true;
            make();
            child("inputPassword").text = "typed";
            tovraDashboardData.loginAnimation = true;
            verify(child("inputPassword").enabled);
            compare(button().btnLabelText, "Sign in");
            tovraDashboardData.slotOnlineFlag(false);
            compare(child("inputPassword").text, "typed");
        }

        function test_credentialErrorLifecycle() {
            tovraSettings.lastLoggedInUser = "abc";
            make();
            child("inputPassword").text = "wrong";
            tovraDashboardData.loginAnimation = true;
            screen.showCredentialError();
            tovraDashboardData.loginAnimation = false;
            verify(screen.isCredentialError());
            verify(child("invalidCredentialsRect").visible);
            verify(child("inputEmail").redLine);
            verify(child("inputPassword").redLine);
            compare(child("inputPassword").text, "wrong");   // the classic screen keeps it
            compare(button().btnLabelText, "Sign in");

            screen.reset();
            verify(screen.isCredentialError());
            child("inputPassword").text = "";
            verify(screen.isCredentialError());
            child("inputPassword").text = "r";
            verify(!screen.isCredentialError());
            verify(!child("inputEmail").redLine);
            verify(!child("inputPassword").redLine);
        }

        function test_credentialErrorSurvivesHiding() {
            make();
            screen.visible = false;
            screen.showCredentialError();
            verify(screen.isCredentialError());
            screen.visible = true;
            verify(child("invalidCredentialsRect").visible);
        }

        function test_registerLinkClearsErrorAndResets() {
            make();
            child("inputEmail").text = "someone";
            screen.showCredentialError();
            mouseClick(child("labelAccountRegistration"));
            compare(registerSpy.count, 1);
            verify(!screen.isCredentialError());
            compare(child("inputEmail").text, "");   // the screen's own reset ran
        }

        function test_rememberBox() {
            tovraSettings.rememberPassword = true;
            tovraSettings.isAutoLoginEnabled = false;
            tovraSettings.lastLoggedInUser = "abc";
            make();
            var box = child("rememberPassword");
            verify(!box.checked);   // the reset shows automatic sign-in, not the stored wish
            mouseClick(box);
            verify(box.checked);
            compare(tovraSettings.rememberPasswordCalls, [true]);
            mouseClick(box);
            compare(tovraSettings.rememberPasswordCalls, [true, false]);

            tovraSettings.isAutoLoginEnabled = true;
            screen.reset();
            verify(box.checked);

            tovraSettings.isAlwaysReauthDisplayEnabled = true;
            screen.reset();
            verify(!box.visible);
        }

        function test_connectionAndSessionResets() {
            tovraSettings.lastLoggedInUser = "abc";
            tovraSettings.heldPassword = "held";
            make();
            child("inputPassword").text = "typed";
            screen.activateOTPInput(true);
            child("inputOTPCode").text = "9";
            tovraDashboardData.slotOnlineFlag(true);
            compare(child("inputPassword").text, "typed");
            tovraDashboardData.slotOnlineFlag(false);
            compare(child("inputPassword").text, "held");
            compare(child("inputOTPCode").text, "");
            verify(!screen.showOTPInput);

            child("inputPassword").text = "typed";
            tovraDashboardData.loginCompleted = true;
            compare(child("inputPassword").text, "held");
        }

        function test_resetForgetsTypedIdentityOfNewUser() {
            make();
            child("inputEmail").text = "abc";
            child("inputPassword").text = "pw";
            tovraDashboardData.loginAnimation = true;
            tovraDashboardData.loginAnimation = false;
            verify(child("labelResetDevice").visible);
            screen.reset();
            verify(!child("inputEmail").readOnly);
            compare(child("inputEmail").text, "");
            verify(!child("labelResetDevice").visible);
            verify(!screen.validEmail);
        }

        function test_forgotPasswordLink_data() {
            return [
                { tag: "consumer", messenger: true, canReset: false, visible: true, text: "Can't Log in?" },
                { tag: "company, reset allowed", messenger: false, canReset: true, visible: true, text: "Forgot Password" },
                { tag: "company, no reset", messenger: false, canReset: false, visible: false, text: "Forgot Password" }
            ];
        }

        function test_forgotPasswordLink(data) {
            tovraSettings.isMessenger = data.messenger;
            environmentMgr.canResetPassword = data.canReset;
            make();
            var link = child("labelForgotPassword");
            compare(link.text, data.text);
            compare(link.visible, data.visible);
            compare(child("supportLink").visible, !data.messenger);
            if (!data.visible)
                return;
            mouseClick(link);
            if (!data.messenger) {
                compare(forgotSpy.count, 1);
                compare(tovraWindow.messageBoxes.length, 0);
                return;
            }
            compare(forgotSpy.count, 0);
            var box = Fakes.lastBox(tovraWindow);
            compare(box.kind, "message");
            compare(box.title, "Can't log in?");
            compare(box.buttons, ["Reset your device", "No Way"]);
            verify(box.msg.indexOf("\n\nIf you recently changed your password") > 0);
            box.callback(1);
            compare(resetDeviceSpy.count, 0);
            box.callback(0);
            compare(resetDeviceSpy.count, 1);
        }

        function test_resetDeviceLink() {
            tovraSettings.lastLoggedInUser = "abc";
            make();
            mouseClick(child("labelResetDevice"));
            var box = Fakes.lastBox(tovraWindow);
            compare(box.title, "Reset Device");
            compare(box.msg, "Resetting " + branding.productName
                             + " removes all conversations and preferences on your device.");
            compare(box.buttons, ["Reset your device", "No way"]);
            box.callback(1);
            compare(resetDeviceSpy.count, 0);
            box.callback(0);
            compare(resetDeviceSpy.count, 1);
        }

        function test_supportLink_data() {
            return [
                { tag: "company", onPrem: false, messenger: false, enterprise: false, visible: true },
                { tag: "on premises", onPrem: true, messenger: false, enterprise: false, visible: false },
                { tag: "enterprise", onPrem: false, messenger: false, enterprise: true, visible: false }
            ];
        }

        function test_supportLink(data) {
            environmentMgr.isOnPrem = data.onPrem;
            tovraSettings.isMessenger = data.messenger;
            tovraSettings.isEnterprise = data.enterprise;
            make();
            compare(child("supportLink").visible, data.visible);
            if (data.visible) {
                mouseClick(child("supportLink"));
                compare(linkSpy.count, 1);
                compare(linkSpy.signalArguments[0][0], branding.supportURL);
            }
        }

        function test_upgradeNoticeCoversTheScreenAndBlocksDrops() {
            make();
            tovraDashboardData.legacyUserMigrating = true;
            var notice = child("legacyWarning");
            verify(notice.visible);
            compare(notice.width, screen.width);
            compare(notice.height, screen.height);
            verify(Qt.colorEqual(notice.color, "#99999999"));
            compare(tovraWindow.dragDropArea.blockers, ["msgdialog"]);
            compare(child("legacyTextRect").width, screen.calcLegacyWidth());
            verify(screen.calcLegacyWidth() > 100);

            // The form under the notice takes no clicks.
            child("inputEmail").text = "abc";
            child("inputPassword").text = "pw";
            mouseClick(findChild(button(), "outerborder"));
            compare(signInSpy.count, 0);

            screen.reset();
            verify(notice.visible);
            tovraDashboardData.legacyUserMigrating = false;
            verify(!notice.visible);
            compare(tovraWindow.dragDropArea.blockers, []);
        }
    }
}
