// Puts the shared fakes back to a known state before each sign-in screen test: the runner keeps
// one instance of each fake for all the tests of a file.
function reset(settings, dashboard, env, window) {
    settings.isMessenger = false;
    settings.isProfessional = false;
    settings.isEnterprise = false;
    settings.nextGenUI = false;
    settings.lastLoggedInUser = "";
    settings.heldPassword = "";
    settings.rememberPassword = false;
    settings.isAutoLoginEnabled = false;
    settings.isAlwaysReauthDisplayEnabled = false;
    settings.ssoEnabled = false;
    settings.ssoNetworkId = "";
    settings.rememberPasswordCalls = [];

    dashboard.loginAnimation = false;
    dashboard.loginCompleted = false;
    dashboard.legacyUserMigrating = false;
    dashboard.online = true;
    dashboard.ssoError = "";

    env.emailAsUserIdMode = false;
    env.userNameRules = "^[A-Za-z0-9._-]+$";
    env.canResetPassword = false;
    env.isOnPrem = false;

    window.messageBoxes = [];
    window.dragDropArea.blockers = [];
}

function lastBox(window) {
    return window.messageBoxes.length > 0 ? window.messageBoxes[window.messageBoxes.length - 1] : null;
}

// The arguments of a spy's i-th signal as a plain array, for compare().
function args(spy, i) {
    return Array.prototype.slice.call(spy.signalArguments[i]);
}
