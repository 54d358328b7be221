import QtQuick 2.9
import QtTest 1.2
import TovraLoginMode 1.0
import "../support/StubCalls.js" as StubCalls
import "MainWindowHarness.js" as Harness

// Screen switching of the main window: the first screen, the switch functions and what they reset,
// the session entry points, the device flow and the screens' handlers.
TestCase {
    id: testCase
    name: "Screens"

    property var window: null

    // The resets of resetEverything() that stand-ins record: none are left (the sign-in,
    // configuration and registration screens are real).
    readonly property var resetEverythingCalls: []

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spy(signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: window, signalName: signalName });
    }

    function argsOf(signalSpy, i) {
        return Array.prototype.slice.call(signalSpy.signalArguments[i]);
    }

    function child(name) {
        return Harness.child(testCase, window, name);
    }

    function open(flags) {
        tovraSettings.nextGenUI = flags.nextGenUI === true;
        tovraSettings.isMessenger = flags.isMessenger === true;
        tovraSettings.isEnterprise = flags.isEnterprise === true;
        tovraSettings.lastLoggedInUser = flags.lastUser !== undefined ? flags.lastUser : "";
        window = Harness.load(testCase);
        StubCalls.clear();
        userSelfProvisioningHelper.clears = 0;
    }

    function cleanup() {
        Harness.release(window);
        window = null;
        tovraDashboardData.loginAnimation = false;
    }

    function test_firstScreen_data() {
        return [
            { tag: "NG, no last user", nextGenUI: true, isEnterprise: false, lastUser: "", screen: "splashScreen" },
            { tag: "NG, enterprise, no last user", nextGenUI: true, isEnterprise: true, lastUser: "", screen: "splashScreen" },
            { tag: "NG, last user", nextGenUI: true, isEnterprise: false, lastUser: "ann", screen: "loginScreenNG" },
            { tag: "NG, enterprise, last user", nextGenUI: true, isEnterprise: true, lastUser: "ann", screen: "loginScreenNG" },
            { tag: "classic, no last user", nextGenUI: false, isEnterprise: false, lastUser: "", screen: "loginScreen" },
            { tag: "classic, enterprise, no last user", nextGenUI: false, isEnterprise: true, lastUser: "", screen: "bootStrapScreen" },
            { tag: "classic, last user", nextGenUI: false, isEnterprise: false, lastUser: "ann", screen: "loginScreen" },
            { tag: "classic, enterprise, last user", nextGenUI: false, isEnterprise: true, lastUser: "ann", screen: "loginScreen" }
        ];
    }

    function test_firstScreen(data) {
        open(data);
        compare(Harness.currentScreen(testCase, window), data.screen);
        if (data.screen === "loginScreenNG")
            compare(child("loginScreenNG").loginMode, TovraLoginMode.LOGIN_NATIVE);
        compare(window.width, 1020);
        compare(window.height, 675);
    }

    // Nothing but the first screens is made at start; a screen is made when first shown and kept.
    function test_screensMadeOnFirstUse() {
        open({ nextGenUI: true });
        var find = function (name) { return Harness.find(testCase, window, name); };
        var later = ["messageView", "searchPanel", "recoveryKeyScan", "registrationNativeScreen", "bootStrapScreenNG"];
        for (var i = 0; i < later.length; ++i)
            compare(find(later[i]), null, later[i] + " made at start");
        verify(find("splashScreen") !== null);
        compare(window.messageView, null);
        compare(window.userPopup, null);
        compare(window.closeAllPanels(), false);

        window.scanRecoveryKey("k1");
        var scan = find("recoveryKeyScan");
        verify(scan !== null);
        compare(Harness.currentScreen(testCase, window), "recoveryKeyScan");
        window.startSession();
        var view = find("messageView");
        verify(view !== null);
        verify(find("searchPanel") !== null);
        compare(window.messageView, view);
        compare(window.userPopup, find("userPopup"));
        compare(Harness.currentScreen(testCase, window), "messageView");

        window.scanRecoveryKey("k2");
        compare(find("recoveryKeyScan"), scan);
        compare(scan.devAuthKey, "k2");
        window.startSession();
        compare(find("messageView"), view);
        compare(Harness.currentScreen(testCase, window), "messageView");
    }

    function test_resetAndShowInitialScreen() {
        open({ nextGenUI: true });
        window.startSession();
        compare(Harness.currentScreen(testCase, window), "messageView");
        child("messages").msgEntry.msgInput.text = "unsent";
        child("bootStrapScreen").fileName = "file:///stale.tovra";
        child("bootStrapScreenNG").configFileName = "file:///stale.tovra";
        StubCalls.clear();
        window.resetAndShowInitialScreen();
        compare(Harness.currentScreen(testCase, window), "splashScreen");
        compare(StubCalls.calls(), resetEverythingCalls);
        verify(child("registrationScreen") !== null && child("registrationNativeScreen") !== null,
               "both pagers made to be reset");
        compare(child("messages").msgEntry.msgInput.text, "", "the entry bar is reset too");
        compare(child("bootStrapScreen").fileName, "", "the configuration screens are reset too");
        compare(child("bootStrapScreenNG").configFileName, "");
        compare(userSelfProvisioningHelper.clears, 1);
    }

    // Each switch function: the screen it shows and the calls it makes on the screens, in order.
    function test_switch_data() {
        return [
            { tag: "registration NG consumer", nextGenUI: true, isMessenger: true, fn: "showRegistrationScreen", args: [true],
              screen: "messengerRegistrationScreenNG", calls: [], resetsName: true },
            { tag: "registration NG company", nextGenUI: true, isMessenger: false, fn: "showRegistrationScreen", args: [],
              screen: "registrationNativeScreen",
              calls: [], firstPage: "enterEmailPage" },
            { tag: "forgotten password NG company", nextGenUI: true, isMessenger: false, fn: "showRegistrationScreen", args: [true],
              screen: "registrationNativeScreen",
              calls: [], firstPage: "forgotPasswordPage" },
            { tag: "forgotten password classic consumer", nextGenUI: false, isMessenger: true, fn: "showRegistrationScreen", args: [true],
              screen: "messengerRegistrationScreen", calls: [], resetsName: true },
            { tag: "forgotten password classic company", nextGenUI: false, isMessenger: false, fn: "showRegistrationScreen", args: [true],
              screen: "registrationScreen", calls: [], firstPage: "forgotPasswordPage" },
            { tag: "pager back, company", nextGenUI: false, isMessenger: false, fn: "switchToRegistrationScreen", args: [],
              screen: "registrationScreen", calls: [] },
            { tag: "pager back, NG company", nextGenUI: true, isMessenger: false, fn: "switchToRegistrationScreen", args: [],
              screen: "registrationNativeScreen", calls: [] },
            { tag: "pager back, consumer", nextGenUI: false, isMessenger: true, fn: "switchToRegistrationScreen", args: [],
              screen: "messengerRegistrationScreen", calls: [], resetsName: true },
            { tag: "contact finder", nextGenUI: false, fn: "showContactFinderScreen", args: [],
              screen: "contactFinderScreen", calls: [] },
            { tag: "reset account", nextGenUI: true, fn: "showResetAccountScreen", args: ["KEY"],
              screen: "resetAccountScreen", calls: [] },
            { tag: "configuration classic ignores the file", nextGenUI: false, fn: "showBootStrapScreen", args: ["a.cfg"],
              screen: "bootStrapScreen", calls: [] },
            { tag: "configuration NG", nextGenUI: true, fn: "showBootStrapScreen", args: ["a.cfg"],
              screen: "bootStrapScreenNG", calls: [] },
            { tag: "single sign-on", nextGenUI: true, fn: "showRegistrationSSOScreen", args: [],
              screen: "loginScreenSSO", calls: [] },
            { tag: "sign-in classic ignores the reason", nextGenUI: false, fn: "showLoginScreen", args: [TovraLoginMode.LOGIN_SSO_EXPIRED],
              screen: "loginScreen", calls: [] },
            { tag: "registration complete", nextGenUI: true, fn: "registrationComplete", args: [],
              screen: "loginScreenNG", calls: [] },
            { tag: "session", nextGenUI: true, fn: "startSession", args: [], screen: "messageView", calls: [] },
            { tag: "recovery key", nextGenUI: true, fn: "saveRecoveryKey", args: ["qr", "text", true],
              screen: "recoveryKeySave", calls: [] }
        ];
    }

    function test_switch(data) {
        open(data);
        // The consumer screens are real: their reset shows as an emptied name field.
        var name = data.resetsName ? findChild(child(data.screen), "tovra_id") : null;
        if (name)
            name.text = "stale";
        window[data.fn].apply(window, data.args);
        if (name)
            compare(name.text, "", data.screen + " reset");
        compare(Harness.currentScreen(testCase, window), data.screen);
        compare(StubCalls.calls(), data.calls);
        if (data.firstPage !== undefined) {
            // A pager started afresh: its strip holds the mode's first page alone.
            var pager = child(data.screen);
            compare(pager.itemModel.count, 1);
            compare(pager.itemModel.get(0), pager[data.firstPage]);
        }
        if (data.fn === "showResetAccountScreen")
            compare(child("resetAccountScreen").devAuthKey, "KEY");
        if (data.tag === "configuration NG")
            compare(child("bootStrapScreenNG").configFileName, "a.cfg");
        if (data.fn === "saveRecoveryKey") {
            var save = child("recoveryKeySave");
            compare([save.codestring, save.textstring, save.isMigration], ["qr", "text", true]);
        }
    }

    function test_everySwitchShowsExactlyOneScreen() {
        open({ nextGenUI: true });
        var steps = [
            function () { window.showSplashScreen(); },
            function () { window.startSession(); },
            function () { window.stopSession(TovraLoginMode.LOGIN_SSO_MIGRATION, "pw"); },
            function () { window.addNewDevice("k"); },
            function () { window.addNewDeviceQRDisplay("k"); },
            function () { window.scanRecoveryKey("k"); },
            function () { window.showResetAccountScreen("k"); },
            function () { window.showContactFinderScreen(); },
            function () { window.showLoginScreenWithOTP(true); },
            function () { window.showRegistrationScreen(); },
            function () { window.startSession(); },
            function () { window.showMainScreen(); }
        ];
        for (var i = 0; i < steps.length; ++i) {
            steps[i]();
            Harness.currentScreen(testCase, window);
        }
    }

    function test_stopSession_data() {
        return [
            { tag: "NG native", nextGenUI: true, reason: TovraLoginMode.LOGIN_NATIVE, screen: "loginScreenNG", mode: 0 },
            { tag: "NG kick-out", nextGenUI: true, reason: TovraLoginMode.LOGIN_SSO_KICKOUT, screen: "loginScreenNG", mode: 1 },
            { tag: "NG expired", nextGenUI: true, reason: TovraLoginMode.LOGIN_SSO_EXPIRED, screen: "loginScreenNG", mode: 2 },
            { tag: "NG migration", nextGenUI: true, reason: TovraLoginMode.LOGIN_SSO_MIGRATION, screen: "migrationScreenSSO", mode: -1 },
            { tag: "NG reset", nextGenUI: true, reason: TovraLoginMode.LOGIN_RESET, screen: "splashScreen", mode: -1 },
            { tag: "classic reset", nextGenUI: false, reason: TovraLoginMode.LOGIN_RESET, screen: "loginScreen", mode: -1 },
            { tag: "classic migration", nextGenUI: false, reason: TovraLoginMode.LOGIN_SSO_MIGRATION, screen: "loginScreen", mode: -1 }
        ];
    }

    function test_stopSession(data) {
        open(data);
        tovraSettings.lastLoggedInUser = "ann";
        window.startSession();
        var email = findChild(child(data.nextGenUI ? "loginScreenNG" : "loginScreen"), "inputEmail");
        email.text = "typed@example.org";
        StubCalls.clear();
        window.stopSession(data.reason, "s3cret");
        compare(Harness.currentScreen(testCase, window), data.screen);
        // Every screen is reset before the switch, whatever the reason.
        compare(StubCalls.calls().slice(0, resetEverythingCalls.length), resetEverythingCalls);
        compare(userSelfProvisioningHelper.clears, 1);
        if (data.mode >= 0)
            compare(child("loginScreenNG").loginMode, data.mode);
        compare(email.text, "ann", "the sign-in screen is reset too");
        // Only the migration screen is handed the password.
        compare(child("migrationScreenSSO").sessionPassword, data.screen === "migrationScreenSSO" ? "s3cret" : "");
        tovraSettings.lastLoggedInUser = "";
    }

    function test_otpKeepsWhatWasTyped_data() {
        return [
            { tag: "classic", nextGenUI: false, screen: "loginScreen" },
            { tag: "NG", nextGenUI: true, lastUser: "ann", screen: "loginScreenNG" }
        ];
    }

    function test_otpKeepsWhatWasTyped(data) {
        open(data);
        var screen = child(data.screen);
        var email = findChild(screen, "inputEmail");
        var password = findChild(screen, "inputPassword");
        email.text = "typed@example.org";
        password.text = "typed password";
        tovraDashboardData.loginAnimation = true;
        window.showLoginScreenWithOTP(true);
        compare(Harness.currentScreen(testCase, window), data.screen);
        // No reset: the typed identity and password stay.
        compare(email.text, "typed@example.org");
        compare(password.text, "typed password");
        compare(screen.showOTPInput, true);
        compare(tovraDashboardData.loginAnimation, false);
        window.showLoginScreenWithOTP(false);
        compare(child(data.screen).showOTPInput, false);
    }

    function test_deviceFlow() {
        open({ nextGenUI: true });
        var requests = spy("sigSSORequestDeviceInfo");
        var continued = spy("sigSSOContinueRegisterNewDevice");
        var resets = spy("sigSSOResetAccount");
        tovraSettings.ssoNetworkId = "net-7";
        var showsBeforeRequest = -1;
        window.sigSSORequestDeviceInfo.connect(function () { showsBeforeRequest = StubCalls.calls().length; });

        window.addNewDevice("K1");
        compare(Harness.currentScreen(testCase, window), "addThisDevice");
        compare(child("addThisDevice").devAuthKey, "K1");

        StubCalls.clear();
        child("addThisDevice").displayQRCode("K1");
        compare(Harness.currentScreen(testCase, window), "addThisDeviceQRDisplay");
        compare(requests.count, 1);
        compare(showsBeforeRequest, 0, "the request goes out before the code screen shows");
        compare(child("addThisDeviceQRDisplay").devAuthKey, "K1");
        compare(child("addThisDeviceQRDisplay").backBtnEnable, true);

        child("addThisDeviceQRDisplay").goBack("K1");
        compare(Harness.currentScreen(testCase, window), "addThisDevice");
        child("addThisDevice").noDevices("K1");
        compare(Harness.currentScreen(testCase, window), "recoveryKeyScan");
        compare(child("recoveryKeyScan").devAuthKey, "K1");

        child("recoveryKeyScan").continueRegistration("K1");
        compare(continued.count, 1);
        compare(continued.signalArguments[0][0], "K1");
        // The screen hides itself and stays the current one until the native side shows the next.
        verify(!child("recoveryKeyScan").visible);
        compare(window.__currentScreen, child("recoveryKeyScan"));

        window.showResetAccountScreen("K1");
        child("resetAccountScreen").confirm();
        compare(resets.count, 1);
        compare(resets.signalArguments[0][0], "net-7");
        child("resetAccountScreen").goBack("K1");
        compare(Harness.currentScreen(testCase, window), "recoveryKeyScan");
        child("recoveryKeyScan").goBack("K1");
        compare(Harness.currentScreen(testCase, window), "addThisDevice");
        tovraSettings.ssoNetworkId = "";
    }

    function test_recoveryKeySaveAnswers() {
        open({ nextGenUI: true });
        var newUser = spy("sigSSOContinueRegisterNewUser");
        var localLogin = spy("sigSSOLocalLogin");
        window.saveRecoveryKey("qr", "text", false);
        child("recoveryKeySave").continueRegistration();
        compare(newUser.count, 1);
        compare(localLogin.count, 0);
        child("recoveryKeySave").continueMigration();
        compare(localLogin.count, 1);
    }

    // The splash screen's choices emit loginTaskService before anything is reset.
    function test_splashChoices_data() {
        return [
            { tag: "sign on", signal: "switchToSignOn", args: [], screen: "loginScreenNG" },
            { tag: "register", signal: "switchToRegisterNative", args: [], screen: "registrationNativeScreen" },
            { tag: "single sign-on", signal: "switchToRegisterSSO", args: [], screen: "loginScreenSSO" },
            { tag: "configuration", signal: "switchToLoadConfig", args: ["x.cfg"], screen: "bootStrapScreenNG" }
        ];
    }

    function test_splashChoices(data) {
        open({ nextGenUI: true });
        var callsAtTaskService = -1;
        window.loginTaskService.connect(function () { callsAtTaskService = StubCalls.calls().length; });
        var splash = child("splashScreen");
        splash[data.signal].apply(splash, data.args);
        compare(callsAtTaskService, 0);
        compare(StubCalls.calls().slice(0, resetEverythingCalls.length), resetEverythingCalls);
        compare(Harness.currentScreen(testCase, window), data.screen);
        if (data.signal === "switchToLoadConfig")
            compare(child("bootStrapScreenNG").configFileName, "x.cfg");
    }

    function test_forgotPasswordResetsNoOtherScreen() {
        open({ nextGenUI: false, isMessenger: false });
        var taskService = spy("loginTaskService");
        child("loginScreen").switchToForgotPassword();
        compare(taskService.count, 1);
        compare(StubCalls.calls(), []);
        compare(Harness.currentScreen(testCase, window), "registrationScreen");
        var pager = child("registrationScreen");
        compare(pager.itemModel.count, 1);
        compare(pager.itemModel.get(0), pager.forgotPasswordPage);
        child("registrationScreen").switchToSignIn();
        compare(Harness.currentScreen(testCase, window), "loginScreen");
    }

    function test_signInScreensForward() {
        open({ nextGenUI: true, lastUser: "ann" });
        var signIn = spy("signIn");
        var migrate = spy("sigSSOMigrate");
        var finder = spy("sigContactFinder");
        child("loginScreenNG").signIn("ann@example.org", "pw", "123456");
        compare(signIn.count, 1);
        compare(argsOf(signIn, 0), ["ann@example.org", "pw", "123456"]);
        child("loginScreen").signIn("bob", "pw2", "");
        compare(signIn.count, 2);
        child("loginScreenNG").continueMigration("old");
        compare(migrate.signalArguments[0][0], "old");
        window.showMigrationSSOScreen("cached");
        child("migrationScreenSSO").continueMigrationCachedPassword("cached");
        compare(migrate.count, 2);
        child("migrationScreenSSO").continueMigration();
        compare(Harness.currentScreen(testCase, window), "loginScreenNG");
        compare(child("loginScreenNG").loginMode, TovraLoginMode.LOGIN_SSO_MIGRATION);
        child("contactFinderScreen").noThanks();
        child("contactFinderScreen").findContacts();
        compare(argsOf(finder, 0), [false]);
        compare(argsOf(finder, 1), [true]);
        child("loginScreenNG").switchToSplash();
        compare(Harness.currentScreen(testCase, window), "splashScreen");
    }

    function test_switchClosesTheSignOutNoticeAsCancelled() {
        open({ nextGenUI: false });
        window.startSession();
        var answers = [];
        window.showLogoutMessageBox("Logging Out", "Please Wait", undefined, function (i) { answers.push(i); });
        var box = child("logoutMessageBox");
        verify(box.visible);
        window.stopSession(TovraLoginMode.LOGIN_NATIVE, "");
        verify(!box.visible);
        compare(answers, [-1]);
    }

    function test_switchClosesOnlyTheFirstOpenPanel() {
        open({ nextGenUI: false });
        window.startSession();
        var createConvo = child("createConvo");
        var contactList = child("contactList");
        createConvo.openDrawer();
        contactList.openDrawer();
        window.showMainScreen();
        tryCompare(createConvo, "visible", false);
        verify(contactList.visible);
    }
}
