import QtQuick 2.15
import QtTest 1.2
import TovraLoginMode 1.0
import "qrc:/signin"
import "qrc:/style.js" as TovraStyle
import "SignInFakes.js" as Fakes

Item {
    id: scene
    width: 1024
    height: 768

    Component {
        id: loginComponent
        LoginNG { width: scene.width; height: scene.height }
    }

    SignalSpy { id: signInSpy; signalName: "signIn" }
    SignalSpy { id: migrateSpy; signalName: "continueMigration" }
    SignalSpy { id: splashSpy; signalName: "switchToSplash" }
    SignalSpy { id: forgotSpy; signalName: "switchToForgotPassword" }
    SignalSpy { id: reauthSpy; target: tovraWindow; signalName: "sigSSOReauthenticate" }

    // Order of the reset-app answer: device reset first, then back to the start screen.
    QtObject {
        id: order
        property var seen: []
        property Connections windowWatch: Connections {
            target: tovraWindow
            function onSigResetDevice() { order.seen = order.seen.concat(["sigResetDevice"]); }
        }
    }

    TestCase {
        name: "LoginNG"
        when: windowShown

        property Item screen: null

        function init() {
            Fakes.reset(tovraSettings, tovraDashboardData, environmentMgr, tovraWindow);
            tovraSettings.nextGenUI = true;
            reauthSpy.clear();
            order.seen = [];
        }

        function make(mode) {
            screen = createTemporaryObject(loginComponent, scene);
            verify(screen !== null);
            if (mode !== undefined) {
                screen.loginMode = mode;
                screen.reset();
            }
            var spies = [signInSpy, migrateSpy, splashSpy, forgotSpy];
            for (var i = 0; i < spies.length; ++i) {
                spies[i].target = screen;
                spies[i].clear();
            }
            screen.switchToSplash.connect(function () { order.seen = order.seen.concat(["switchToSplash"]); });
            return screen;
        }

        function child(name) { return findChild(screen, name); }
        function field(name) { return findChild(child(name), "lineEdit"); }
        function clickButton() { mouseClick(child("loginBtn")); }
        function pressReturnIn(name) {
            field(name).forceActiveFocus();
            keyClick(Qt.Key_Return);
        }

        function test_modeDefaultsToNative() {
            make();
            compare(screen.loginMode, TovraLoginMode.LOGIN_NATIVE);
            verify(!screen.isSSOMigration() && !screen.isSSOExpired() && !screen.isSSOKickout());
        }

        function test_enablingRule_data() {
            var N = TovraLoginMode.LOGIN_NATIVE, K = TovraLoginMode.LOGIN_SSO_KICKOUT,
                E = TovraLoginMode.LOGIN_SSO_EXPIRED, M = TovraLoginMode.LOGIN_SSO_MIGRATION;
            return [
                { tag: "native, name and password", mode: N, id: "abc", pw: "p", otp: false, code: "", enabled: true },
                { tag: "native, no password", mode: N, id: "abc", pw: "", otp: false, code: "", enabled: false },
                { tag: "native, short name", mode: N, id: "ab", pw: "p", otp: false, code: "", enabled: false },
                { tag: "native, passcode missing", mode: N, id: "abc", pw: "p", otp: true, code: "", enabled: false },
                { tag: "native, passcode typed", mode: N, id: "abc", pw: "p", otp: true, code: "7", enabled: true },
                { tag: "kick-out, name alone", mode: K, id: "abc", pw: "", otp: false, code: "", enabled: true },
                { tag: "kick-out, short name", mode: K, id: "ab", pw: "", otp: false, code: "", enabled: false },
                { tag: "expired, name alone", mode: E, id: "abc", pw: "", otp: true, code: "", enabled: true },
                { tag: "migration, typed name", mode: M, id: "abc", pw: "p", otp: false, code: "", enabled: true },
                { tag: "migration, no name", mode: M, id: "", pw: "p", otp: false, code: "", enabled: false },
                // In the migration mode the passcode field never shows, so it is never needed.
                { tag: "migration ignores passcode", mode: M, id: "abc", pw: "p", otp: true, code: "", enabled: true }
            ];
        }

        function test_enablingRule(data) {
            make(data.mode);
            child("inputEmail").text = data.id;
            child("inputPassword").text = data.pw;
            screen.activateOTPInput(data.otp);
            child("inputOTPCode").text = data.code;
            compare(child("loginBtn").isEnabled(), data.enabled);
            compare(child("loginBtn").enabled, data.enabled);
            verify(Qt.colorEqual(child("loginBtn").color, data.enabled ? branding.primaryColor : "#CDCDCD"));
            clickButton();
            var sent = signInSpy.count + migrateSpy.count + reauthSpy.count;
            compare(sent, data.enabled ? 1 : 0);
        }

        function test_clickAndReturnByMode_data() {
            return [
                { tag: "native", mode: TovraLoginMode.LOGIN_NATIVE, click: "signIn", key: "signIn" },
                { tag: "kick-out", mode: TovraLoginMode.LOGIN_SSO_KICKOUT, click: "signIn", key: "signIn" },
                { tag: "expired", mode: TovraLoginMode.LOGIN_SSO_EXPIRED, click: "reauth", key: "signIn" },
                { tag: "migration", mode: TovraLoginMode.LOGIN_SSO_MIGRATION, click: "migrate", key: "migrate" }
            ];
        }

        function test_clickAndReturnByMode(data) {
            tovraSettings.ssoNetworkId = "net-42";
            make(data.mode);
            child("inputEmail").text = "abc";
            child("inputPassword").text = "secret";

            clickButton();
            if (data.click === "signIn")
                compare(Fakes.args(signInSpy, 0), ["abc", "secret", ""]);
            else if (data.click === "reauth")
                compare(Fakes.args(reauthSpy, 0), ["net-42"]);
            else
                compare(Fakes.args(migrateSpy, 0), ["secret"]);

            signInSpy.clear();
            migrateSpy.clear();
            pressReturnIn("inputPassword");
            if (data.key === "signIn") {
                compare(signInSpy.count, 1);
                compare(Fakes.args(signInSpy, 0), ["abc", "secret", ""]);
            } else {
                compare(migrateSpy.count, 1);
                compare(Fakes.args(migrateSpy, 0), ["secret"]);
                compare(signInSpy.count, 0);
            }
        }

        function test_passcodeReturnPath() {
            make();
            child("inputEmail").text = "abc";
            child("inputPassword").text = "pw";
            screen.activateOTPInput(true);
            verify(field("inputOTPCode").activeFocus);
            verify(!child("rememberPassword").visible);
            pressReturnIn("inputPassword");
            compare(signInSpy.count, 0);
            verify(field("inputOTPCode").activeFocus);
            child("inputOTPCode").text = "314";
            keyClick(Qt.Key_Return);
            compare(Fakes.args(signInSpy, 0), ["abc", "pw", "314"]);
        }

        function test_runningRequestLocksAndLabels_data() {
            return [
                { tag: "native", mode: TovraLoginMode.LOGIN_NATIVE, idle: "SIGN IN", busy: "SIGNING IN..." },
                { tag: "expired", mode: TovraLoginMode.LOGIN_SSO_EXPIRED, idle: "REAUTHENTICATE WITH SSO",
                  busy: "REAUTHENTICATING..." }
            ];
        }

        function test_runningRequestLocksAndLabels(data) {
            make(data.mode);
            child("inputEmail").text = "abc";
            child("inputPassword").text = "pw";
            screen.activateOTPInput(true);
            child("inputOTPCode").text = "1";
            compare(child("loginBtnText").text, data.idle);
            tovraDashboardData.loginAnimation = true;
            compare(child("loginBtnText").text, data.busy);
            verify(child("inputEmail").readOnly);
            verify(!child("inputPassword").enabled);
            verify(child("accountSpinner").visible);
            clickButton();
            pressReturnIn("inputOTPCode");
            compare(signInSpy.count + reauthSpy.count, 0);

            tovraDashboardData.loginAnimation = false;
            compare(child("loginBtnText").text, data.idle);
            verify(child("inputPassword").enabled);
            verify(child("inputEmail").readOnly);            // the typed name is locked now
            verify(!child("emailEnterPanel").backBtnEnable);  // and the Back control gone with it
            pressReturnIn("inputOTPCode");
            compare(signInSpy.count, 1);
        }

        function test_classicInterfaceSwitchesReactionsOff() {
            tovraSettings.nextGenUI = false;
            make();
            child("inputPassword").text = "typed";
            tovraDashboardData.loginAnimation = true;
            verify(child("inputPassword").enabled);
            tovraDashboardData.loginCompleted = true;
            compare(child("inputPassword").text, "typed");
        }

        function test_knownAndNewUser() {
            make();
            verify(child("emailEnterPanel").backBtnEnable);
            verify(!child("resetDeviceLink").visible);
            verify(field("inputEmail").activeFocus);
            mouseClick(findChild(child("emailEnterPanel"), "backButtonText"));
            compare(splashSpy.count, 1);

            tovraSettings.lastLoggedInUser = "x";   // refused by the validator, known all the same
            tovraSettings.heldPassword = "held";
            screen.reset();
            verify(screen.validEmail);
            verify(child("inputEmail").readOnly);
            compare(child("inputEmail").iconImgFileName, branding.stdCheckMark);
            verify(field("inputPassword").activeFocus);
            verify(!child("emailEnterPanel").backBtnEnable);
            verify(child("resetDeviceLink").visible);
            verify(child("loginBtn").enabled);
        }

        function test_migrationModeHidesTheRest() {
            environmentMgr.canResetPassword = true;
            make(TovraLoginMode.LOGIN_SSO_MIGRATION);
            compare(findChild(child("emailEnterPanel"), "header").text, "SSO MIGRATION");
            verify(child("headerSecondaryText").visible);
            verify(!child("inputEmail").visible);
            compare(child("inputPassword").placeHolderText, "Tovra Password");
            verify(!child("rememberPassword").visible);
            verify(!child("forgotPasswordLink").visible);
            screen.activateOTPInput(true);
            verify(!child("inputOTPCode").visible);
            child("inputPassword").text = "pw";
            verify(!child("loginBtn").enabled);   // no last user: nothing makes the name valid
        }

        function test_singleSignOnAccount() {
            tovraSettings.ssoEnabled = true;
            tovraSettings.lastLoggedInUser = "abc";
            environmentMgr.canResetPassword = true;
            make(TovraLoginMode.LOGIN_NATIVE);
            verify(!child("inputPassword").visible);
            verify(!child("rememberPassword").visible);
            verify(!child("forgotPasswordLink").visible);
            verify(!child("loginBtn").enabled);
            screen.loginMode = TovraLoginMode.LOGIN_SSO_KICKOUT;
            verify(child("loginBtn").enabled);
        }

        function test_credentialErrorLifecycle() {
            tovraSettings.lastLoggedInUser = "abc";
            make();
            child("inputPassword").text = "wrong";
            screen.activateOTPInput(true);
            child("inputOTPCode").text = "55";
            screen.showCredentialError();
            verify(screen.isCredentialError());
            compare(child("inputPassword").text, "");     // emptied for the next try
            compare(child("inputOTPCode").text, "55");   // the code stays
            verify(child("inputEmail").redLine && child("inputPassword").redLine);
            verify(!child("inputOTPCode").redLine);

            screen.reset();
            verify(screen.isCredentialError());
            child("inputPassword").text = "n";
            verify(!screen.isCredentialError());

            screen.showCredentialError();
            child("inputOTPCode").text = "556";   // typing a code clears it too
            verify(!screen.isCredentialError());

            screen.showCredentialError();
            tovraDashboardData.loginCompleted = true;   // a session started: error gone
            verify(!screen.isCredentialError());
        }

        function test_rememberBox() {
            tovraSettings.rememberPassword = true;
            tovraSettings.isAutoLoginEnabled = false;
            make();
            var box = child("rememberPassword");
            verify(!box.checked);
            mouseClick(box);
            compare(tovraSettings.rememberPasswordCalls, [true]);
            tovraSettings.lastLoggedInUser = "abc";
            tovraSettings.isAlwaysReauthDisplayEnabled = true;
            screen.reset();
            verify(!box.visible);
        }

        function test_resetAppConfirmation() {
            tovraSettings.lastLoggedInUser = "abc";
            make();
            mouseClick(child("resetDeviceLink"));
            var box = Fakes.lastBox(tovraWindow);
            compare(box.kind, "resetDevice");
            compare(box.title, "RESET APP");
            compare(box.msg, "Resetting app removes all account data.");
            compare(box.buttons, ["CANCEL", "RESET"]);
            box.callback(0);
            box.callback(-1);
            compare(order.seen, []);
            box.callback(1);
            compare(order.seen, ["sigResetDevice", "switchToSplash"]);
        }

        function test_linksByEdition_data() {
            return [
                { tag: "consumer", messenger: true, canReset: false, reset: false, forgot: true,
                  text: "Trouble Signing In?" },
                { tag: "company", messenger: false, canReset: true, reset: true, forgot: true,
                  text: "Forgot Password?" },
                { tag: "company without reset", messenger: false, canReset: false, reset: true,
                  forgot: false, text: "Forgot Password?" }
            ];
        }

        function test_linksByEdition(data) {
            tovraSettings.isMessenger = data.messenger;
            tovraSettings.lastLoggedInUser = "abc";
            environmentMgr.canResetPassword = data.canReset;
            make();
            compare(child("resetDeviceLink").visible, data.reset);
            compare(child("forgotPasswordLink").visible, data.forgot);
            compare(child("forgotPasswordLink").text, data.text);
            compare(child("linkSeparator").visible, data.reset && data.forgot);
            if (!data.forgot)
                return;
            mouseClick(child("forgotPasswordLink"));
            if (!data.messenger) {
                compare(forgotSpy.count, 1);
                return;
            }
            compare(forgotSpy.count, 0);
            var box = Fakes.lastBox(tovraWindow);
            compare(box.title, "TROUBLE SIGNING IN?");
            verify(box.msg.indexOf("For your protection, " + branding.productName + " does not know\n") === 0);
            box.callback(1);
            compare(order.seen, ["sigResetDevice", "switchToSplash"]);
        }

        function test_upgradeNotice() {
            make();
            tovraDashboardData.legacyUserMigrating = true;
            var notice = child("legacyWarning");
            verify(notice.visible);
            compare(notice.width, screen.width);
            compare(tovraWindow.dragDropArea.blockers, ["msgdialog"]);
            tovraDashboardData.legacyUserMigrating = false;
            verify(!notice.visible);
            compare(tovraWindow.dragDropArea.blockers, []);
        }

        function test_goingOfflineResets() {
            tovraSettings.lastLoggedInUser = "abc";
            make();
            child("inputPassword").text = "typed";
            tovraDashboardData.slotOnlineFlag(true);
            compare(child("inputPassword").text, "typed");
            tovraDashboardData.slotOnlineFlag(false);
            compare(child("inputPassword").text, "");
        }
    }
}
