import QtQuick 2.9
import QtTest 1.2
import com.tovra.interfaces 1.0
import "../support/StubCalls.js" as StubCalls
import "MainWindowHarness.js" as Harness

// The user menu: its entries by edition, platform, policy and settings, what each does, the
// server check, the reset confirmation, the sign-out order and how it opens from the badge.
TestCase {
    id: testCase
    name: "UserMenu"
    when: windowShown

    property var window: null
    property var menu: null

    readonly property var baseSettings: ({ isMessenger: true, isEnterprise: false, isProduct: true, isMac: false,
        isAlpha: false, isAutoUpdate: false, ssoEnabled: false, enableChangePW: true, isSettingsDrawerEnabled: false })
    readonly property var baseEnvironment: ({ canAddContact: true, requireTransitiveTrust: false, canLeaveNetwork: true,
        canChangePassword: true, isOnPrem: false, verificationMode: EnvironmentMgr.VerificationOptional })

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spy(signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: window, signalName: signalName });
    }

    function child(name) {
        return Harness.child(testCase, window, name);
    }

    function apply(target, base, changes) {
        var key;
        for (key in base)
            target[key] = base[key];
        for (key in changes || {})
            target[key] = changes[key];
    }

    function open(settings, environment) {
        apply(tovraSettings, baseSettings, settings);
        apply(environmentMgr, baseEnvironment, environment);
        tovraDashboardData.isServerConnected = true;
        tovraDashboardData.loginCompleted = true;
        window = Harness.load(testCase);
        window.startSession();
        menu = child("userPopup");
        StubCalls.clear();
    }

    function cleanup() {
        Harness.release(window);
        window = null;
        apply(tovraSettings, baseSettings, { isMessenger: false });
        apply(environmentMgr, baseEnvironment, {});
        tovraDashboardData.isServerConnected = true;
    }

    function test_entries_data() {
        var consumer = ["Contacts", "ID Connections", "Device Management", "Reset Device", "Terminate Account",
                        "Change Password", "Login Settings", "Message Settings", "Blocked Users", "Support",
                        "Privacy Policy", "Tovra Zendra", "Log Out", "Quit"];
        return [
            { tag: "consumer", settings: {}, environment: {}, labels: consumer },
            { tag: "settings drawer: gaps, no separate panels", settings: { isSettingsDrawerEnabled: true }, environment: {},
              labels: ["Contacts", "Change Password", "Blocked Users", "Settings", "", "Support", "Privacy Policy",
                       "Tovra Zendra", "", "Log Out", "Quit"] },
            { tag: "company", settings: { isMessenger: false, isProduct: false }, environment: {},
              labels: ["Contacts", "ID Connections", "Device Management", "Reset Device", "Leave Network",
                       "Change Password", "Login Settings", "Message Settings", "Blocked Users", "Support",
                       "Privacy Policy", "Enable / Disable Alpha Features", "Log Out", "Quit"] },
            { tag: "company, leaving not allowed", settings: { isMessenger: false }, environment: { canLeaveNetwork: false },
              labels: ["Contacts", "ID Connections", "Device Management", "Reset Device", "Change Password",
                       "Login Settings", "Message Settings", "Blocked Users", "Support", "Privacy Policy", "Log Out", "Quit"] },
            { tag: "company with single sign-on", settings: { isMessenger: false, ssoEnabled: true }, environment: {},
              labels: ["Contacts", "ID Connections", "Device Management", "Reset Device", "Message Settings",
                       "Blocked Users", "Support", "Privacy Policy", "Quit"] },
            { tag: "consumer with single sign-on", settings: { ssoEnabled: true }, environment: {},
              labels: ["Contacts", "ID Connections", "Device Management", "Reset Device", "Terminate Account",
                       "Message Settings", "Blocked Users", "Support", "Privacy Policy", "Tovra Zendra", "Quit"] },
            { tag: "enterprise on a Mac", settings: { isMessenger: false, isEnterprise: true, isMac: true }, environment: {},
              labels: ["Contacts", "Device Management", "Reset Device", "Change Password", "Login Settings",
                       "Message Settings", "Blocked Users", "Log Out", "Quit"] },
            { tag: "Mac consumer finds contacts", settings: { isMac: true }, environment: {},
              labels: ["Contacts", "Contact Finder"].concat(consumer.slice(1)) },
            { tag: "Mac, adding contacts not allowed", settings: { isMac: true }, environment: { canAddContact: false },
              labels: consumer },
            { tag: "transitive trust with verification", settings: {},
              environment: { requireTransitiveTrust: true, verificationMode: EnvironmentMgr.VerificationRequired },
              labels: ["Contacts", "ID Connections", "Identity Verification Video"].concat(consumer.slice(2)) },
            { tag: "transitive trust without verification", settings: {},
              environment: { requireTransitiveTrust: true, verificationMode: EnvironmentMgr.VerificationNone },
              labels: consumer },
            { tag: "password change off", settings: { enableChangePW: false }, environment: {},
              labels: consumer.filter(function (l) { return l !== "Change Password"; }) },
            { tag: "on premises", settings: {}, environment: { isOnPrem: true },
              labels: consumer.filter(function (l) { return l !== "Support" && l !== "Privacy Policy"; }) },
            { tag: "alpha build with updates", settings: { isAlpha: true, isAutoUpdate: true }, environment: {},
              labels: consumer.slice(0, 12).concat(["Set Pipit Address", "Check for updates", "Log Out", "Quit"]) }
        ];
    }

    function test_entries(data) {
        open(data.settings, data.environment);
        compare(menu.labels, data.labels);
        compare(menu.sigs.length, data.labels.length);
        verify(!menu.visible);
    }

    function test_commands_data() {
        return [
            { tag: "contacts", sig: "show contacts", opens: "contactList" },
            { tag: "invitations", sig: "show invites", opens: "invitesListView" },
            { tag: "identity connections", sig: "show connections", opens: "idConnections" },
            { tag: "own video", sig: "show video", opens: "viewEditVideoIdRequest" },
            { tag: "devices", sig: "show devices", opens: "deviceManagerView" },
            { tag: "leave network", sig: "do leavenetwork", opens: "leaveNetworkView" },
            { tag: "terminate account", sig: "do terminateaccount", opens: "terminateAccountView" },
            { tag: "change password", sig: "show changepw", opens: "changePasswordView" },
            { tag: "login settings", sig: "login settings", opens: "loginSettingsView" },
            { tag: "message settings", sig: "message settings", opens: "messageSettingsView" },
            { tag: "blocked users", sig: "blocked", opens: "blockedUsers" },
            { tag: "alpha features", sig: "alphafeatures", opens: "alphaFeatureSettingsView" },
            { tag: "settings, no server needed", sig: "settings", opens: "settingsView", offline: true },
            { tag: "update check", sig: "checkupdates", signal: "sigCheckForUpdates", args: [] },
            { tag: "support", sig: "support", signal: "hyperlinkClicked", args: [branding.supportURL], offline: true },
            { tag: "privacy", sig: "privacy policy", signal: "hyperlinkClicked", args: [branding.privacyPolicyURL], offline: true },
            { tag: "products", sig: "tovrazendra", signal: "hyperlinkClicked", args: [branding.tovraProducts], offline: true },
            { tag: "quit", sig: "do quit", signal: "optionsMenuItemClicked", args: ["do quit"], offline: true },
            { tag: "unknown", sig: "show nothing", offline: true }
        ];
    }

    function commandEffect(data, connected) {
        open({}, {});
        tovraDashboardData.isServerConnected = connected;
        var signalSpy = data.signal ? spy(data.signal) : null;
        menu.menuItemClicked(data.sig);
        var works = connected || data.offline === true;
        if (data.opens) {
            if (works)
                tryCompare(child(data.opens), "visible", true);
            else
                verify(!child(data.opens).visible);
        }
        if (signalSpy) {
            compare(signalSpy.count, works ? 1 : 0);
            if (works)
                compare(Array.prototype.slice.call(signalSpy.signalArguments[0]), data.args);
        }
        if (data.calls && works)
            compare(StubCalls.calls().slice(0, data.calls.length), data.calls);
        var box = child("messageBox");
        compare(box.visible, !works);
        if (!works)
            compare(box.messageText, "Currently can not connect to server. Please try again at a later time.");
    }

    function test_commands(data) {
        commandEffect(data, true);
    }

    function test_commandsWhileDisconnected_data() {
        return test_commands_data();
    }

    function test_commandsWhileDisconnected(data) {
        commandEffect(data, false);
    }

    function test_resetConfirmation() {
        open({}, {});
        var resets = spy("sigResetDevice");
        tovraDashboardData.isServerConnected = false;
        menu.menuItemClicked("do reset");
        var box = child("messageBox");
        verify(box.visible);
        compare(box.titleText, "Reset Device");
        compare(box.messageText, "Resetting " + branding.productName
                + " removes all conversations and preferences on your device.");
        compare(box.buttons, ["Reset your device", "No way"]);
        box.closeMessageBox(1);
        compare(resets.count, 0);
        menu.menuItemClicked("do reset");
        box.closeMessageBox(0);
        compare(resets.count, 1);
    }

    function test_signOutOrder() {
        open({}, {});
        tovraDashboardData.isServerConnected = false;
        child("messages").msgEntry.msgInput.text = "unsent";
        var events = [];
        tovraDashboardData.loginCompletedChanged.connect(function () {
            events.push("loginCompleted=" + tovraDashboardData.loginCompleted);
        });
        var notice = child("logoutMessageBox");
        notice.visibleChanged.connect(function () {
            if (notice.visible)
                events.push("notice:" + notice.titleText + "/" + notice.messageText);
        });
        window.optionsMenuItemClicked.connect(function (cmd) {
            events.push("composer cleared before:" + (child("messages").msgEntry.msgInput.text === ""));
            events.push(cmd);
        });
        menu.menuItemClicked("do logout");
        compare(events, ["loginCompleted=false", "notice:Please Wait/Logging Out", "composer cleared before:true",
                         "do logout"]);
        compare(findChild(notice, "button0"), null);
    }

    function test_rebuildsOnTheNotificationsThatCount() {
        open({}, { requireTransitiveTrust: true, verificationMode: EnvironmentMgr.VerificationNone });
        verify(menu.labels.indexOf("Identity Verification Video") < 0);
        menu.showMenu();
        environmentMgr.verificationMode = EnvironmentMgr.VerificationRequired;
        verify(menu.labels.indexOf("Identity Verification Video") >= 0);
        verify(!menu.visible, "a rebuild hides the menu");

        tovraSettings.ssoEnabled = true;
        verify(menu.labels.indexOf("Log Out") >= 0, "single sign-on alone waits for the next rebuild");
        tovraSettings.isSettingsDrawerEnabled = true;
        compare(menu.labels.indexOf("Log Out"), -1);
        compare(menu.labels.indexOf("Settings"), menu.labels.indexOf("Blocked Users") + 1);
    }

    // The network's permission arrives with its settings, often after the menu was made: the
    // entry follows it both ways.
    function test_leaveNetworkFollowsThePermission() {
        open({ isMessenger: false }, { canLeaveNetwork: false });
        compare(menu.labels.indexOf("Leave Network"), -1);
        environmentMgr.canLeaveNetwork = true;
        compare(menu.labels.indexOf("Leave Network"), menu.labels.indexOf("Reset Device") + 1);
        compare(menu.sigs[menu.labels.indexOf("Leave Network")], "do leavenetwork");
        environmentMgr.canLeaveNetwork = false;
        compare(menu.labels.indexOf("Leave Network"), -1);
    }

    // Not made with the main view: the first click on the arrow makes the menu and opens it.
    function test_madeByTheFirstClick() {
        open({}, {});
        Harness.release(window);
        window = Harness.load(testCase);
        window.startSession();
        compare(Harness.find(testCase, window, "userPopup"), null);
        compare(window.userPopup, null);
        mouseClick(findChild(child("userProfile"), "menuArrow"));
        var made = Harness.find(testCase, window, "userPopup");
        verify(made !== null);
        verify(made.visible);
        compare(window.userPopup, made);
    }

    function test_opensFromTheBadgeArrow() {
        open({}, {});
        var arrow = findChild(child("userProfile"), "menuArrow");
        verify(arrow !== null);
        var chosen = spy("optionsMenuItemClicked");
        var entries = createTemporaryObject(spyComponent, testCase, { target: menu, signalName: "menuItemClicked" });
        mouseClick(arrow);
        verify(menu.visible);
        // Just below the arrow, leaving the arrow itself uncovered.
        var corner = arrow.mapToItem(menu.parent, 0, arrow.height);
        compare(menu.x, corner.x - 5);
        compare(menu.y, corner.y + 5);
        // The arrow is the menu's controller: its press does not close the menu, its click does,
        // and no entry is chosen on the way.
        mouseClick(arrow);
        verify(!menu.visible);
        mouseClick(arrow);
        verify(menu.visible);
        compare(entries.count, 0);
        verify(!child("contactList").visible);
        // A press elsewhere closes it without choosing.
        mouseClick(child("landing"), 400, 400);
        verify(!menu.visible);
        compare(chosen.count, 0);
        compare(entries.count, 0);
    }

    function test_clickOnALine() {
        open({}, {});
        var chosen = spy("optionsMenuItemClicked");
        menu.showMenu();
        var list = findChild(menu, "itemsList");
        // The last line is "Quit".
        var lines = [];
        for (var i = 0; i < list.count; ++i) {
            list.currentIndex = i;
            lines.push(list.currentItem);
        }
        var quit = lines[lines.length - 1];
        mouseClick(quit);
        compare(chosen.count, 1);
        compare(chosen.signalArguments[0][0], "do quit");
        verify(!menu.visible);
    }
}
