import QtQuick 2.9
import TovraLoginMode 1.0

// The sign-in side of the window's root functions: the first screen, the sign-in screens, and
// starting and stopping a session.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function showInitialScreen() {
        var lastUser = tovraSettings.getLastLoggedInUser();
        var known = typeof lastUser === "string" && lastUser !== "";
        if (tovraSettings.nextGenUI) {
            if (known)
                showLoginScreen(TovraLoginMode.LOGIN_NATIVE);
            else
                showSplashScreen();
        } else if (tovraSettings.isEnterprise && !known) {
            showBootStrapScreen("");
        } else {
            showLoginScreen(TovraLoginMode.LOGIN_NATIVE);
        }
    }

    function resetAndShowInitialScreen() {
        resetEverything();
        showInitialScreen();
    }

    function resetEverything() {
        // Every screen named here is reset, made first if it was not yet.
        var s = signInScreens;
        var screens = [s.registrationScreen, s.registrationNativeScreen, s.loginScreen, s.loginScreenNG,
                       s.contactFinderScreen, s.bootStrapScreen, s.bootStrapScreenNG];
        for (var i = 0; i < screens.length; ++i)
            screens[i].get().reset();
        userSelfProvisioningHelper.clear();
        windowRoot.mainView().messages.resetMessageEntry();
    }

    function showSplashScreen() {
        var splash = signInScreens.splashScreen.get();
        splash.reset();
        tovraWindow.__currentScreen = splash;
    }

    function showLoginScreen(reason) {
        if (tovraSettings.nextGenUI) {
            var ng = signInScreens.loginScreenNG.get();
            ng.loginMode = reason;
            ng.reset();
            tovraWindow.__currentScreen = ng;
        } else {
            var classic = signInScreens.loginScreen.get();
            classic.reset();
            tovraWindow.__currentScreen = classic;
        }
    }

    // Keeps what the user typed: only the one-time-code field comes or goes.
    function showLoginScreenWithOTP(showOTP) {
        var screen = (tovraSettings.nextGenUI ? signInScreens.loginScreenNG : signInScreens.loginScreen).get();
        tovraDashboardData.loginAnimation = false;
        screen.activateOTPInput(showOTP);
        tovraWindow.__currentScreen = screen;
    }

    function showMigrationSSOScreen(password) {
        var migration = signInScreens.migrationScreenSSO.get();
        migration.show(password);
        tovraWindow.__currentScreen = migration;
    }

    function showResetAccountScreen(devAuthKey) {
        var resetAccount = signInScreens.resetAccountScreen.get();
        resetAccount.devAuthKey = devAuthKey;
        resetAccount.reset();
        tovraWindow.__currentScreen = resetAccount;
    }

    function startSession() {
        showMainScreen(true);
    }

    function stopSession(reason, password) {
        console.log("STOP SESSION: Last User = [" + tovraSettings.getLastLoggedInUser() + "]");
        resetEverything();
        if (!tovraSettings.nextGenUI) {
            showLoginScreen(reason);
            return;
        }
        if (reason === TovraLoginMode.LOGIN_RESET)
            showSplashScreen();
        else if (reason === TovraLoginMode.LOGIN_SSO_MIGRATION)
            showMigrationSSOScreen(password);
        else
            showLoginScreen(reason);
    }

    // A box dismissed over the sign-in screen returns that screen to its fresh state.
    function messageBoxClosed() {
        var screen = (tovraSettings.nextGenUI ? signInScreens.loginScreenNG : signInScreens.loginScreen).item;
        if (screen !== null && screen.visible === true) {
            screen.reset();
            tovraDashboardData.loginAnimation = false;
        }
    }
}
