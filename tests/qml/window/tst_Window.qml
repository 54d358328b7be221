import QtQuick 2.9
import QtQuick.Window 2.2
import QtTest 1.2
import "qrc:/style.js" as TovraStyle
import "MainWindowHarness.js" as Harness

// The window itself: size, closing, read-marking after activation, the ring-back tone, and the
// badge and landing texts by edition.
TestCase {
    id: testCase
    name: "Window"
    when: windowShown

    property var window: null

    property var otherWindow: null

    // Another top-level window of the program, to take the activation away.
    Component {
        id: otherWindowComponent
        Window {
            width: 100
            height: 100
        }
    }

    function initTestCase() {
        otherWindow = otherWindowComponent.createObject(null);
    }

    function child(name) {
        return Harness.child(testCase, window, name);
    }

    function init() {
        tovraDashboardData.loginCompleted = false;
        convoActivator.readMarks = 0;
        window = Harness.load(testCase);
    }

    function cleanup() {
        Harness.release(window);
        window = null;
        convoMessages.clearRows();
        convoActivator.displayLanding = true;
        TovraStyle.os = Qt.platform.os;
        tovraSettings.isMessenger = false;
        tovraDashboardData.joinedNetworkName = "";
        otherWindow.visible = false;
    }

    function test_sizeAndTitle() {
        compare(window.width, 1020);
        compare(window.height, 675);
        compare(window.minimumWidth, 1020);
        compare(window.minimumHeight, 675);
        compare(window.title, branding.productName);
        verify(window.flags & Qt.WindowFullscreenButtonHint);
    }

    function test_closing_data() {
        return [
            { tag: "linux, signed in", os: "linux", signedIn: true, quits: true },
            { tag: "windows, signed in", os: "windows", signedIn: true, quits: true },
            { tag: "mac, signed in: hides", os: "osx", signedIn: true, quits: false },
            { tag: "mac, before sign-in", os: "osx", signedIn: false, quits: true }
        ];
    }

    function test_closing(data) {
        TovraStyle.os = data.os;
        tovraDashboardData.loginCompleted = data.signedIn;
        var commands = [];
        window.optionsMenuItemClicked.connect(function (cmd) { commands.push(cmd); });
        window.close();
        compare(commands, data.quits ? ["do quit"] : []);
        compare(window.visible, false);
    }

    function activate(w) {
        w.visible = true;
        w.requestActivate();
        tryCompare(w, "active", true);
    }

    // Starts from an inactive main window with no delay running: a shown window may be activated
    // on its own.
    function settle(timer) {
        activate(otherWindow);
        tryCompare(window, "active", false);
        tryCompare(timer, "running", false);
        convoActivator.readMarks = 0;
    }

    function test_readMarkingAfterActivation() {
        var timer = child("activationDelayTimer");
        settle(timer);
        compare(timer.interval, 750);
        activate(window);
        verify(timer.running);
        compare(convoActivator.readMarks, 0, "not before the delay");
        tryCompare(convoActivator, "readMarks", 1);
        verify(!timer.running);
    }

    function test_noReadMarkingWhenLeftWithinTheDelay() {
        var timer = child("activationDelayTimer");
        settle(timer);
        activate(window);
        activate(otherWindow);
        verify(timer.running, "deactivation leaves the delay running");
        tryCompare(timer, "running", false);
        compare(convoActivator.readMarks, 0);
    }

    function test_noReadMarkingAwayFromTheNewest() {
        var timer = child("activationDelayTimer");
        settle(timer);
        // Older rows in view: the list is away from its newest row.
        convoActivator.displayLanding = false;
        for (var i = 0; i < 80; ++i)
            convoMessages.appendRow({ msgType: 3, basicType: "file", fileName: "f" + i,
                                      msgId: "f" + i, headerDate: "Today", convoId: "c",
                                      senderUserId: "alex", msgInbox: true, isReadMsg: true,
                                      tsSecs: 0, tsUsecs: 0, timeStamp: "", remainingttl: "",
                                      statusImage: "", sentMsg: false, canResendMsg: false,
                                      processing: false, isStarred: false, isSecureRoom: false,
                                      canShowBadge: false, hrMime: "", hrFileSize: "",
                                      hrFileType: "", basicExtension: "", cloudFileName: "",
                                      filekey: "" });
        child("msgsList").msgListView.positionViewAtEnd();
        verify(!child("msgsList").msgListView.atYEnd);
        activate(window);
        tryCompare(timer, "running", false);
        compare(convoActivator.readMarks, 0);
    }

    function test_twoActivationsMarkOnce() {
        var timer = child("activationDelayTimer");
        settle(timer);
        activate(window);
        activate(otherWindow);
        activate(window);
        tryCompare(timer, "running", false);
        compare(convoActivator.readMarks, 1);
    }

    function test_ringback() {
        var tone = findChild(window, "callRingbackSound");
        verify(tone !== null);
        window.playRingbackSound(false);
        compare(tone._soundEffect, undefined, "stopping before any start is harmless");
        window.playRingbackSound(true);
        var first = tone._soundEffect;
        compare(String(first.source), "qrc:/etc/ringbacktone.wav");
        compare(first.loops, 5);
        // Every start plays a fresh effect from the beginning; the previous one goes.
        window.playRingbackSound(true);
        verify(tone._soundEffect !== first);
        window.playRingbackSound(false);
        verify(tone._soundEffect !== undefined, "kept until the next start");
    }

    function test_badgeTexts_data() {
        return [
            { tag: "consumer", messenger: true, network: "Acme", first: "Ann", last: "Lee",
              name: "me", line: "Tovra Lumo Network", hoverLine: "Tovra Lumo Network" },
            { tag: "consumer without a network", messenger: true, network: "", first: "Ann", last: "Lee",
              name: "me", line: null },
            { tag: "company", messenger: false, network: "Acme", first: "Ann", last: "Lee",
              name: "Ann Lee", line: "Acme", hoverLine: "me" },
            { tag: "company without names", messenger: false, network: "Acme", first: "", last: "",
              name: " ", line: "Acme", hoverLine: "me" }
        ];
    }

    function test_badgeTexts(data) {
        tovraSettings.isMessenger = data.messenger;
        tovraDashboardData.joinedNetworkName = data.network;
        tovraDashboardData.myFirstName = data.first;
        tovraDashboardData.myLastName = data.last;
        window.startSession();
        var badge = child("userProfile");
        var name = findChild(badge, "name");
        var line = findChild(badge, "networkName");
        compare(name.text, data.name);
        compare(name.width, badge.width - findChild(badge, "mybadge").width - 60);
        compare(name.elide, Text.ElideRight);
        if (data.line === null) {
            verify(!line.visible);
            return;
        }
        verify(line.visible);
        compare(line.text, data.line);
        mouseMove(badge, badge.width / 2, 5);
        compare(line.text, data.hoverLine);
        mouseMove(findChild(badge, "menuArrow"), 2, 2);
        compare(line.text, data.hoverLine);
        mouseMove(child("landing"), 300, 300);
        compare(line.text, data.line);
    }

    function test_landingTexts_data() {
        return [
            { tag: "consumer", messenger: true, names: "near “Conversations” in" },
            { tag: "company", messenger: false, names: "near “Rooms” or “Conversations” in" }
        ];
    }

    function test_landingTexts(data) {
        tovraSettings.isMessenger = data.messenger;
        window.startSession();
        var landing = child("landing");
        var message = findChild(landing, "welcomeMsg");
        verify(message.text.indexOf(data.names) >= 0, message.text);
        verify(message.text.indexOf("click the <img src='qrc:/images/icon_plus_symbol_dark.png'> symbol") >= 0);
        compare(message.width, landing.width / 2);
        compare(findChild(landing, "welcomeBanner").text, "Welcome to Tovra");
        compare(landing.width, window.width - child("leftSide").width);
        // A click on the page takes the focus.
        child("messageView").forceActiveFocus();
        mouseClick(message);
        verify(landing.activeFocus);
    }

    function test_logoRowByEdition() {
        window.startSession();
        verify(!child("recvStatusLabel").visible, "hidden in the product");
        verify(!child("complianceWarning").visible);
        verify(child("swVersionText").visible);
        compare(child("swVersionText").text, tovraDashboardData.version);
        var dot = child("recvStatus");
        var online = String(dot.color);
        tovraDashboardData.isServerConnected = false;
        verify(String(dot.color) !== online);
        tovraDashboardData.isServerConnected = true;
        compare(String(dot.color), online);
    }

    function test_searchPanelDivider() {
        var divider = child("spDividerHeader");
        compare(divider.height, 7);
        compare(divider.width, child("searchPanel").width - 1);
        var stops = divider.gradient.stops;
        compare(stops.length, 2);
        compare(stops[0].position, 0);
        compare(String(stops[0].color), "#cdcdcd");
        compare(stops[1].position, 1);
        // Fades into the results list's own background.
        compare(String(stops[1].color), String(child("searchResultsTable").color));
    }
}
