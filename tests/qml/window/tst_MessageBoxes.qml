import QtQuick 2.9
import QtTest 1.2
import "../support/StubCalls.js" as StubCalls
import "MainWindowHarness.js" as Harness

// The window's message boxes: routing of credential and configuration errors, defaults, the style
// of the shared box, callbacks and the common epilogue when a box closes.
TestCase {
    id: testCase
    name: "MessageBoxes"

    property var window: null

    function child(name) {
        return Harness.child(testCase, window, name);
    }

    function open(nextGenUI) {
        tovraSettings.nextGenUI = nextGenUI;
        tovraSettings.lastLoggedInUser = "ann";
        window = Harness.load(testCase);
        StubCalls.clear();
    }

    function cleanup() {
        Harness.release(window);
        window = null;
        tovraSettings.nextGenUI = false;
        tovraDashboardData.loginAnimation = false;
    }

    function test_routing_data() {
        return [
            { tag: "exact credential text, any title", nextGenUI: false, msg: "Invalid password", title: "Whatever",
              box: false, credential: "loginScreen" },
            { tag: "exact credential text, NG", nextGenUI: true, msg: "Login Error - Incorrect Password", title: "",
              box: false, credential: "loginScreenNG" },
            { tag: "invalid user or password", nextGenUI: false, msg: "Either the username or password you entered was invalid.",
              title: "", box: false, credential: "loginScreen" },
            { tag: "validation", nextGenUI: true, msg: "Validation Error", title: "", box: false, credential: "loginScreenNG" },
            { tag: "attempts counted", nextGenUI: false, msg: "Wrong password: 2 attempts left", title: "",
              box: true, boxTitle: "Incorrect Password", buttons: ["OK"], credential: "loginScreen" },
            { tag: "attempts with own title", nextGenUI: true, msg: "3 attempts left", title: "Careful", buttons: ["Retry"],
              box: true, boxTitle: "Careful", boxButtons: ["Retry"], credential: "loginScreenNG" },
            { tag: "near miss is a plain notice", nextGenUI: false, msg: "Invalid password.", title: "",
              box: true, boxTitle: "Notice", buttons: ["OK"], credential: "" },
            { tag: "attempts in capitals is a plain notice", nextGenUI: false, msg: "ATTEMPTS exceeded", title: "",
              box: true, boxTitle: "Notice", buttons: ["OK"], credential: "" },
            { tag: "configuration error", nextGenUI: false, msg: "Bootstrap Error: unreadable", title: "",
              box: false, configuration: "bootStrapScreen", credential: "" },
            { tag: "configuration error NG", nextGenUI: true, msg: "x Bootstrap Error", title: "",
              box: false, configuration: "bootStrapScreenNG", credential: "" },
            { tag: "general with buttons", nextGenUI: false, msg: "Saved.", title: "Done", buttons: ["A", "B"],
              box: true, boxTitle: "Done", boxButtons: ["A", "B"], credential: "" }
        ];
    }

    function test_routing(data) {
        open(data.nextGenUI);
        tovraDashboardData.loginAnimation = true;
        window.showMessageBox(data.msg, data.title, data.buttons ? data.buttons : [], undefined);
        var box = child("messageBox");
        compare(box.visible, data.box);
        if (data.box) {
            compare(box.messageText, data.msg);
            compare(box.titleText, data.boxTitle);
            compare(box.buttons, data.boxButtons ? data.boxButtons : ["OK"]);
        }
        var calls = StubCalls.calls();
        var classicMarked = child("loginScreen").isCredentialError();
        var ngMarked = child("loginScreenNG").isCredentialError();
        compare(classicMarked, data.credential === "loginScreen", "classic sign-in marked");
        compare(ngMarked, data.credential === "loginScreenNG", "newer sign-in marked");
        if (data.credential !== "") {
            compare(calls, []);
            compare(tovraDashboardData.loginAnimation, false);
        } else if (data.configuration) {
            compare(calls, []);
            verify(findChild(child(data.configuration), "invalidCredentialsLabel").shown);
            compare(tovraDashboardData.loginAnimation, true, "the busy animation is left alone");
        } else {
            compare(calls, []);
            compare(tovraDashboardData.loginAnimation, true);
        }
    }

    function test_messagesAreShownAsText() {
        open(false);
        window.showMessageBox(42, "", [], undefined);
        compare(child("messageBox").messageText, "42");
        window.showMessageBox("<b>bold?</b>", "<i>t</i>", [], undefined);
        compare(child("messageBox").messageText, "<b>bold?</b>");
        var shown = findChild(child("messageBox"), "userMsg");
        compare(shown.textFormat, Text.PlainText);
        compare(findChild(child("messageBox"), "titleTextLabel").textFormat, Text.PlainText);
    }

    function test_newMessageBoxDefaults_data() {
        return [
            { tag: "first button by 0", primary: 0, tt: undefined, mt: undefined, expPrimary: 0, expTt: 0, expMt: 0 },
            { tag: "first button by nothing", primary: undefined, tt: undefined, mt: undefined, expPrimary: 0, expTt: 0, expMt: 0 },
            { tag: "chosen button and limits", primary: 2, tt: 210, mt: 240, expPrimary: 2, expTt: 210, expMt: 240 }
        ];
    }

    function test_newMessageBoxDefaults(data) {
        open(false);
        var seen = [];
        window.showNewMessageBox("m", "", [], data.primary, function (i) { seen.push(i); }, data.tt, data.mt);
        var box = child("newMessageBox");
        verify(box.visible);
        compare(box.primaryIndex, data.expPrimary);
        compare(box.titleTextMaxWidth, data.expTt);
        compare(box.msgTextMaxWidth, data.expMt);
        compare(box.titleText, "Notice");
        compare(box.buttons, ["OK"]);
        box.closeMessageBox(0);
        compare(seen, [0]);
    }

    function test_callbacksGetTheClickedIndex() {
        open(false);
        window.startSession();
        var seen = [];
        window.showMessageBox("Pick", "T", ["First", "Second"], function (i) { seen.push(i); });
        var box = child("messageBox");
        var second = findChild(box, "button1");
        verify(second !== null);
        mouseClick(second);
        compare(seen, [1]);
        verify(!box.visible);

        var wrapper = { answers: [], msgBoxCallback: function (i) { this.answers.push(i); } };
        window.showNewMessageBox("Pick", "T", ["First", "Second"], 1, wrapper);
        child("newMessageBox").closeMessageBox(1);
        compare(wrapper.answers, [1]);
    }

    function test_resetDeviceStyleDoesNotCarryOver() {
        open(false);
        window.startSession();
        var box = child("messageBox");
        window.showResetDeviceBox("Reset?", "Reset Device", ["Cancel", "Reset"], undefined);
        compare(box.primaryIndex, 1);
        compare(String(box.primaryBgColor).toUpperCase(), "#D0021B");
        compare(box.alignCenter, true);
        compare(box.msgPad, 45);
        compare(box.titleText, "Reset Device");
        box.closeMessageBox(0);

        window.showMessageBox("Next notice", "", [], undefined);
        compare(box.primaryIndex, 0);
        compare(box.alignCenter, false);
        compare(box.msgPad, 60);
        compare(box.primaryBgColor, branding.primaryColor);
    }

    function test_replacedBoxAnswersCancelled() {
        open(false);
        window.startSession();
        var first = [];
        var second = [];
        window.showResetDeviceBox("Reset?", "Reset Device", ["Cancel", "Reset"], function (i) { first.push(i); });
        window.showMessageBox("Other", "", [], function (i) { second.push(i); });
        compare(first, [-1]);
        var box = child("messageBox");
        // The replacing notice has the plain look.
        compare(box.primaryIndex, 0);
        compare(box.alignCenter, false);
        box.closeMessageBox(0);
        compare(second, [0]);
        compare(first, [-1]);
    }

    function test_closingOverTheSignInScreenResetsIt_data() {
        return [
            { tag: "classic", nextGenUI: false, screen: "loginScreen" },
            { tag: "NG", nextGenUI: true, screen: "loginScreenNG" }
        ];
    }

    function test_closingOverTheSignInScreenResetsIt(data) {
        open(data.nextGenUI);
        compare(Harness.currentScreen(testCase, window), data.screen);
        var email = findChild(child(data.screen), "inputEmail");
        tovraDashboardData.loginAnimation = true;
        window.showMessageBox("Server said no", "", [], undefined);
        window.showMessageBox("Server said no again", "", [], undefined);
        email.text = "typed@example.org";
        child("messageBox").closeMessageBox(0);
        compare(email.text, "ann", "the sign-in screen is back to its fresh state");
        compare(tovraDashboardData.loginAnimation, false);
    }

    function test_closingOverTheMainViewChangesNothing() {
        open(false);
        window.startSession();
        tovraDashboardData.loginAnimation = true;
        window.showNewMessageBox("Hi", "", [], 0, undefined);
        StubCalls.clear();
        child("newMessageBox").closeMessageBox(0);
        compare(StubCalls.calls(), []);
        compare(tovraDashboardData.loginAnimation, true);
    }

    function test_serverConnectionError() {
        open(false);
        window.startSession();
        window.showServerConnectionError();
        var box = child("messageBox");
        verify(box.visible);
        compare(box.messageText, "Currently can not connect to server. Please try again at a later time.");
        compare(box.titleText, "Connection Issue");
        compare(box.buttons, ["OK"]);
    }

    function test_signOutNoticeHasNoButtons() {
        open(false);
        window.startSession();
        window.showLogoutMessageBox("Logging Out", "Please Wait");
        var box = child("logoutMessageBox");
        verify(box.visible);
        compare(box.titleText, "Please Wait");
        compare(box.messageText, "Logging Out");
        compare(findChild(box, "button0"), null);
    }

    function test_customTimeSelectorAndJoinCallBox() {
        open(false);
        window.startSession();
        var cb = function () {};
        StubCalls.clear();
        window.showCustomTimeSelector(30, "Expire after", 5, 600, cb);
        var selector = child("customTimeSelectionBox");
        compare(selector.startingValue, 30);
        compare(selector.minValue, 5);
        compare(selector.maxValue, 600);
        compare(selector.titleText, "Expire after");
        compare(selector.callback, cb);
        verify(selector.visible);
        selector.closeMessageBox(0);
        verify(!selector.visible);

        var join = window.joinCallMessageBox;
        compare(join, child("joinCallMessageBox"));
        compare(join.titleText, "JOIN CALL");
        compare(join.buttons, ["Cancel", "Start New Call", "Yes"]);
        compare(join.primaryIndex, 2);
        verify(!join.visible);
    }
}
