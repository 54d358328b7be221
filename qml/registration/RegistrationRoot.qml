import QtQuick 2.9
import TovraLoginMode 1.0

// The registration screens behind the window's root functions.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function showRegistrationScreen(forgotPasswordMode) {
        if (tovraSettings.isMessenger) {
            var consumer = __consumerScreen();
            consumer.reset();
            tovraWindow.__currentScreen = consumer;
            return;
        }
        var company = __companyScreen();
        company.reset();
        if (forgotPasswordMode)
            company.initForgotPasswordMode();
        else
            company.initRegistrationMode();
        tovraWindow.__currentScreen = company;
    }

    // A company pager changing page stays as it is; the consumer screens start afresh.
    function switchToRegistrationScreen() {
        if (tovraSettings.isMessenger) {
            var consumer = __consumerScreen();
            consumer.reset();
            tovraWindow.__currentScreen = consumer;
            return;
        }
        tovraWindow.__currentScreen = __companyScreen();
    }

    function showRegistrationSSOScreen() {
        var sso = signInScreens.loginScreenSSO.get();
        sso.show();
        tovraWindow.__currentScreen = sso;
    }

    function registrationComplete() {
        showLoginScreen(TovraLoginMode.LOGIN_NATIVE);
    }

    function __consumerScreen() {
        var s = signInScreens;
        return (tovraSettings.nextGenUI ? s.messengerRegistrationScreenNG : s.messengerRegistrationScreen).get();
    }

    function __companyScreen() {
        var s = signInScreens;
        return (tovraSettings.nextGenUI ? s.registrationNativeScreen : s.registrationScreen).get();
    }
}
