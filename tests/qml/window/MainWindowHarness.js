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
    var window = component.createObject(testCase);
    testCase.verify(window !== null, "main.qml root not created");
    return window;
}

function release(window) {
    if (window)
        window.destroy();
}

function directChild(parent, name) {
    for (var i = 0; i < parent.children.length; ++i) {
        if (parent.children[i].objectName === name)
            return parent.children[i];
    }
    return null;
}

// The window's own items by name, or null: its top-level items, the screens, then inside the main
// view and the search panel. The screens' insides are not searched: their names are their own.
function find(testCase, window, name) {
    var top = window.contentItem;
    var item = directChild(top, name);
    if (!item)
        item = directChild(directChild(top, "registrationAndLoginView").children[0], name);
    var view = directChild(top, "messageView");
    if (!item && view)
        item = testCase.findChild(view, name);
    var search = directChild(top, "searchPanel");
    if (!item && search)
        item = testCase.findChild(search, name);
    if (!item)
        item = testCase.findChild(window, name); // the window's own timer and sound
    return item;
}

function isHolder(object) {
    return object && typeof object.get === "function";
}

// A part not made yet is made, as the first use in the program would: a screen of the sign-in side
// by its name, anything else by making the main view and its search panel, and then a drawer,
// panel or the user menu of the main view by its name.
function child(testCase, window, name) {
    var item = find(testCase, window, name);
    if (!item) {
        var screens = testCase.findChild(window, "signInScreens");
        if (screens && isHolder(screens[name])) {
            screens[name].get();
        } else {
            var view = testCase.findChild(window, "messageViewHolder").get();
            testCase.findChild(window, "searchPanelHolder").get();
            if (isHolder(view[name]))
                view[name].get();
        }
        item = find(testCase, window, name);
    }
    testCase.verify(item !== null, "no child " + name);
    return item;
}

// The names of the visible screens; after every switch exactly one, and the host shows unless it
// is the main view. A screen not made yet is not showing.
function visibleScreens(testCase, window) {
    var shown = screenNames.filter(function (n) {
        var screen = find(testCase, window, n);
        return screen !== null && screen.visible;
    });
    var host = child(testCase, window, "registrationAndLoginView");
    testCase.compare(host.visible, shown.length === 1 && shown[0] !== "messageView", "host visibility");
    return shown;
}

function currentScreen(testCase, window) {
    var shown = visibleScreens(testCase, window);
    testCase.compare(shown.length, 1, "visible screens: " + shown.join(","));
    return shown[0];
}
