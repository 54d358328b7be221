.pragma library
// Loads the real main window over the stand-ins of later subsystems, as the front-end controller
// does, and reads its screens.

var screenNames = ["bootStrapScreen", "bootStrapScreenNG", "registrationScreen", "registrationNativeScreen",
                   "messengerRegistrationScreen", "messengerRegistrationScreenNG", "splashScreen", "loginScreen",
                   "loginScreenNG", "loginScreenSSO", "contactFinderScreen", "messageView", "addThisDevice",
                   "addThisDeviceQRDisplay", "recoveryKeySave", "recoveryKeyScan", "resetAccountScreen",
                   "migrationScreenSSO"];

function load(testCase) {
    var component = Qt.createComponent("qrc:/main.qml");
    testCase.verify(component.status === 1, "main.qml: " + component.errorString());
    var window = component.createObject(null);
    testCase.verify(window !== null, "main.qml root not created");
    return window;
}

function child(testCase, window, name) {
    var item = testCase.findChild(window, name);
    testCase.verify(item !== null, "no child " + name);
    return item;
}

// The names of the visible screens; after every switch exactly one, and the host shows unless it
// is the main view.
function visibleScreens(testCase, window) {
    var shown = screenNames.filter(function (n) { return child(testCase, window, n).visible; });
    var host = child(testCase, window, "registrationAndLoginView");
    testCase.compare(host.visible, shown.length === 1 && shown[0] !== "messageView", "host visibility");
    return shown;
}

function currentScreen(testCase, window) {
    var shown = visibleScreens(testCase, window);
    testCase.compare(shown.length, 1, "visible screens: " + shown.join(","));
    return shown[0];
}
