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
        registrationScreen.reset();
        registrationNativeScreen.reset();
        loginScreen.reset();
        loginScreenNG.reset();
        contactFinderScreen.reset();
        bootStrapScreen.reset();
        bootStrapScreenNG.reset();
        userSelfProvisioningHelper.clear();
        messageView.messages.resetMessageEntry();
    }

    function showSplashScreen() {
        splashScreen.reset();
        tovraWindow.__currentScreen = splashScreen;
    }

    function showLoginScreen(reason) {
        if (tovraSettings.nextGenUI) {
            loginScreenNG.loginMode = reason;
            loginScreenNG.reset();
            tovraWindow.__currentScreen = loginScreenNG;
        } else {
            loginScreen.reset();
            tovraWindow.__currentScreen = loginScreen;
        }
    }

    // Keeps what the user typed: only the one-time-code field comes or goes.
    function showLoginScreenWithOTP(showOTP) {
        var screen = tovraSettings.nextGenUI ? loginScreenNG : loginScreen;
        tovraDashboardData.loginAnimation = false;
        screen.activateOTPInput(showOTP);
        tovraWindow.__currentScreen = screen;
    }

    function showMigrationSSOScreen(password) {
        migrationScreenSSO.show(password);
        tovraWindow.__currentScreen = migrationScreenSSO;
    }

    function showResetAccountScreen(devAuthKey) {
        resetAccountScreen.devAuthKey = devAuthKey;
        resetAccountScreen.reset();
        tovraWindow.__currentScreen = resetAccountScreen;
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
        var screen = tovraSettings.nextGenUI ? loginScreenNG : loginScreen;
        if (screen.visible === true) {
            screen.reset();
            tovraDashboardData.loginAnimation = false;
        }
    }
}
