import QtQuick 2.9
import TovraLoginMode 1.0

// The registration screens behind the window's root functions.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function showRegistrationScreen(forgotPasswordMode) {
        if (tovraSettings.isMessenger) {
            var consumer = tovraSettings.nextGenUI ? messengerRegistrationScreenNG : messengerRegistrationScreen;
            consumer.reset();
            tovraWindow.__currentScreen = consumer;
            return;
        }
        var company = tovraSettings.nextGenUI ? registrationNativeScreen : registrationScreen;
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
            var consumer = tovraSettings.nextGenUI ? messengerRegistrationScreenNG : messengerRegistrationScreen;
            consumer.reset();
            tovraWindow.__currentScreen = consumer;
            return;
        }
        tovraWindow.__currentScreen = tovraSettings.nextGenUI ? registrationNativeScreen : registrationScreen;
    }

    function showRegistrationSSOScreen() {
        loginScreenSSO.show();
        tovraWindow.__currentScreen = loginScreenSSO;
    }

    function registrationComplete() {
        showLoginScreen(TovraLoginMode.LOGIN_NATIVE);
    }
}
