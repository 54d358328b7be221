import QtQuick 2.9
import QtTest 1.2
import com.tovra.interfaces 1.0
import "../support/StubCalls.js" as StubCalls
import "MainWindowHarness.js" as Harness

// The main view's panels and popups: closing order, shortcuts, verification prompts, creation
// outcomes, mentions and the popups' forwarding.
TestCase {
    id: testCase
    name: "Panels"

    property var window: null

    readonly property var panelOrder: ["createConvo", "createRoom", "editRoom", "editConvo", "viewRoom",
        "receiveVideoIdRequest", "sendVideo", "contactList", "blockedUsers", "invitesListView", "inviteView",
        "inviteUsernameView", "idConnections", "viewEditVideoIdRequest", "changePasswordView", "leaveNetworkView",
        "loginSettingsView", "messageSettingsView", "settingsView", "deviceManagerView", "addOtherDeviceView",
        "terminateAccountView"]

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName });
    }

    function child(name) {
        return Harness.child(testCase, window, name);
    }

    function init() {
        window = Harness.load(testCase);
        window.startSession();
        convoActivator.landingActivations = 0;
        convoActivator.displayLanding = true;
        securityVideoHelper.selfVideo = false;
        securityVideoHelper.popupCloses = 0;
        securityVideoHelper.hostWindow = window;
        environmentMgr.verificationMode = EnvironmentMgr.VerificationRequired;
        StubCalls.clear();
    }

    function cleanup() {
        securityVideoHelper.hostWindow = null;
        Harness.release(window);
        window = null;
        convoActivator.reset();
        environmentMgr.verificationMode = EnvironmentMgr.VerificationOptional;
    }

    // Nothing over the main view is made with it; each part is made by its first opening.
    function test_partsMadeOnFirstOpen() {
        var parts = panelOrder.concat(["alphaFeatureSettingsView", "contactSettings", "userPopup"]);
        for (var i = 0; i < parts.length; ++i)
            compare(Harness.find(testCase, window, parts[i]), null, parts[i] + " made with the main view");
        compare(window.userPopup, null);
        compare(window.contactList, null);

        window.openContactsFinder();
        tryCompare(child("invitesListView"), "visible", true);
        window.contactSettings.open("frank");
        verify(Harness.find(testCase, window, "contactSettings") !== null);
        compare(Harness.find(testCase, window, "contactList"), null, "opening others makes no more");
    }

    function test_noOpenPanel() {
        compare(window.closeAllPanels(), false);
        compare(StubCalls.calls(), []);
        compare(convoActivator.landingActivations, 0);
    }

    // Each panel with the one after it open too: one call closes only the earlier one.
    function test_closeOrder_data() {
        var rows = [];
        for (var i = 0; i + 1 < panelOrder.length; ++i)
            rows.push({ tag: panelOrder[i] + " before " + panelOrder[i + 1], first: panelOrder[i], second: panelOrder[i + 1] });
        return rows;
    }

    // Shown directly: opening animations and side effects are the panels' own. The invitation
    // panels and the drawers of the black frame are opened instead: they hide themselves once made
    // and close only from open.
    function shown(name) {
        var panel = child(name);
        if (name === "inviteView" || name === "inviteUsernameView") {
            panel.openDrawer();
            tryCompare(findChild(panel, "invitesPage"), "opacity", 1);
        } else if (panel.panel !== undefined && panel.panel.state !== undefined) {
            // The slide-in drawer frame closes only what its state has opened.
            panel.openDrawer();
            tryCompare(panel.panel, "opacity", 1);
        } else if (name === "viewEditVideoIdRequest") {
            // It slides out only from open.
            panel.openDrawer();
            tryCompare(findChild(panel, "viewEditVideoVerification2"), "opacity", 1);
        } else {
            panel.visible = true;
        }
    }

    function test_closeOrder(data) {
        shown(data.second);
        shown(data.first);
        compare(window.closeAllPanels(), true);
        tryCompare(child(data.first), "visible", false);
        verify(child(data.second).visible, data.second + " stays open");
        compare(window.closeAllPanels(), true);
        tryCompare(child(data.second), "visible", false);
        compare(window.closeAllPanels(), false);
    }

    function test_untouchedByCloseAll() {
        var others = ["alphaFeatureSettingsView", "contactSettings"];
        for (var i = 0; i < others.length; ++i)
            child(others[i]).visible = true;
        compare(window.closeAllPanels(), false);
        for (i = 0; i < others.length; ++i)
            verify(child(others[i]).visible);
    }

    function test_closingVerificationPanelsGoesToLanding() {
        child("receiveVideoIdRequest").visible = true;
        window.closeAllPanels();
        // The screen's own close asks the helper to close it.
        compare(securityVideoHelper.popupCloses, 1);
        compare(convoActivator.landingActivations, 1);

        child("sendVideo").visible = true;
        child("sendVideo").showLearnMore = true;
        window.closeAllPanels();
        verify(!child("sendVideo").visible);
        compare(child("sendVideo").showLearnMore, false);
        compare(convoActivator.landingActivations, 2);
    }

    function test_approvalPopupClosesPanelsFirst() {
        child("editRoom").visible = true;
        window.showApprovalPopup();
        tryCompare(child("editRoom"), "visible", false);
        verify(child("receiveVideoIdRequest").visible);
        window.hideApprovalPopup();
        verify(!child("receiveVideoIdRequest").visible);
        // Going back from the received video: landing page, then the helper forgets the request.
        child("receiveVideoIdRequest").gotoPreviousPage();
        compare(convoActivator.landingActivations, 1);
        compare(securityVideoHelper.popupCloses, 1);
    }

    function test_processShortcut() {
        var header = child("header");
        window.processShortcut("search");
        compare(header.searchExpanded, false);
        window.processShortcut("find");
        compare(header.searchExpanded, true);
        window.processShortcut("find");
        compare(header.searchExpanded, true);
    }

    function test_recordPopup() {
        var drawer = child("viewEditVideoIdRequest");
        var check = spy(window, "checkConvoVerificationState");
        drawer.userName = "someone";
        drawer.fromVerificationRequest = true;
        window.showRecordPopup();
        compare(drawer.userName, "");
        compare(drawer.fromVerificationRequest, false);
        verify(drawer.visible);
        drawer.__callback();
        compare(check.count, 1);
        drawer.__rejectCallback();
        compare(convoActivator.landingActivations, 1);

        window.showRecordPopup("bob", true);
        compare(drawer.userName, "bob");
        compare(drawer.fromVerificationRequest, true);
        window.qmlCloseVideoVerificationDialog();
        tryCompare(drawer, "visible", false);
    }

    // While the own video records, the window takes no input; the drawer's guard ends it.
    function test_recordingBlocksTheWindow() {
        var blocker = child("recordingMouseArea");
        window.showRecordPopup();
        var drawer = child("viewEditVideoIdRequest");
        var recorder = findChild(drawer, "securityVideoPage");
        verify(!blocker.enabled);
        recorder.securityVideoState = "recording";
        verify(!blocker.enabled, "no recording started by the record button");
        recorder.sigRecordingStarted();
        verify(blocker.enabled);
        findChild(drawer, "recordSafetyTimer").stop();   // its 30 s have run out
        verify(!blocker.enabled);
        recorder.sigRecordingStarted();
        verify(blocker.enabled);
        window.qmlCloseVideoVerificationDialog();
        verify(!blocker.enabled);
    }

    function test_sendVideoPrompt_data() {
        return [
            { tag: "own video, verification on", selfVideo: true, mode: EnvironmentMgr.VerificationRequired, direct: true },
            { tag: "no own video, verification off", selfVideo: false, mode: EnvironmentMgr.VerificationNone, direct: true },
            { tag: "no own video, verification on", selfVideo: false, mode: EnvironmentMgr.VerificationOptional, direct: false }
        ];
    }

    function test_sendVideoPrompt(data) {
        securityVideoHelper.selfVideo = data.selfVideo;
        environmentMgr.verificationMode = data.mode;
        var prompt = child("sendVideo");
        var drawer = child("viewEditVideoIdRequest");
        var states = [];
        prompt.convoStateChanged.connect(function () { states.push(prompt.convoState); });
        prompt.showLearnMore = true;
        window.startSendVerificationVideoFor1to1("carol", 3);
        if (!data.direct) {
            verify(!prompt.visible);
            verify(drawer.visible);
            compare(drawer.__rejectCallback, undefined);
            drawer.__callback();
            compare(drawer.userName, "carol");
        }
        verify(prompt.visible);
        compare(prompt.parent, child("messageView"));
        compare(prompt.userName, "carol");
        compare(prompt.showLearnMore, false);
        compare(states, [-1, 3]);

        // Open already: nothing changes.
        window.startSendVerificationVideoFor1to1("dave", 5);
        compare(prompt.userName, "carol");
        compare(states, [-1, 3]);

        // Closed again, the same state still reaches the prompt.
        window.hideSendVerificationVideoFor1to1();
        securityVideoHelper.selfVideo = true;
        window.startSendVerificationVideoFor1to1("carol", 3);
        compare(states, [-1, 3, -1, 3]);
    }

    function test_creationOutcomeGoesToTheOpenDrawer_data() {
        return [
            { tag: "neither open", create: false, contacts: false, routed: "" },
            { tag: "create drawer", create: true, contacts: false, routed: "createConvo" },
            { tag: "contacts drawer", create: false, contacts: true, routed: "contactList" },
            { tag: "both: create wins", create: true, contacts: true, routed: "createConvo" }
        ];
    }

    // Each outcome clears the waiting guard of the drawer it reaches; a success also closes it.
    function test_creationOutcomeGoesToTheOpenDrawer(data) {
        var names = ["createConvo", "contactList"];
        var shown = [data.create, data.contacts];
        function arm() {
            for (var i = 0; i < names.length; ++i) {
                child(names[i]).visible = shown[i];
                child(names[i]).createStarted = true;
            }
        }
        arm();
        window.createConvoCreateFailed();
        for (var i = 0; i < names.length; ++i) {
            compare(child(names[i]).createStarted, names[i] !== data.routed, names[i] + " after a failure");
            compare(child(names[i]).visible, shown[i], "a failure closes nothing");
        }
        arm();
        window.createConvoCreateSucceeded();
        for (i = 0; i < names.length; ++i) {
            compare(child(names[i]).createStarted, names[i] !== data.routed, names[i] + " after a success");
            tryCompare(child(names[i]), "visible", shown[i] && names[i] !== data.routed);
        }
    }

    function test_editOutcome() {
        var drawer = child("editConvo");
        drawer.visible = true;
        drawer.editStarted = true;
        window.editConvoEditFailed();
        verify(!drawer.editStarted);
        verify(drawer.visible);
        drawer.editStarted = true;
        window.editConvoEditSucceeded();
        verify(!drawer.editStarted);
        tryCompare(drawer, "visible", false);
    }

    function test_atMentionFilter_data() {
        return [
            { tag: "one at-sign", query: "@al", expected: "al" },
            { tag: "two at-signs keep one", query: "@@al", expected: "@al" },
            { tag: "no at-sign", query: "al", expected: "al" },
            { tag: "at-sign alone", query: "@", expected: "" },
            { tag: "at-sign inside", query: "a@l", expected: "a@l" }
        ];
    }

    function test_atMentionFilter(data) {
        window.atMentionFilter(data.query);
        compare(window.atMentionPopup.query, data.expected);
    }

    function test_popupsForwardToTheirLists() {
        // The entry bar's field inserts the chosen member in place of the mention typed.
        convoActivator.openConvo("convo-1");
        convoActivator.displayLanding = false;
        atMentionsMembersModel.useDefaultMembers();
        var field = child("messages").msgEntry.msgInput;
        field.text = "hi @al";
        field.cursorPosition = field.text.length;
        verify(window.atMentionPopup.popupOpen);
        window.atMentionPopup.memberSelected("alex", 7);
        compare(field.text, "hi @alex ");
        // A pick in each browse popup opens that conversation through the list that owns the popup;
        // the filter signals reach the sorted views as the controller connects them.
        window.browseRoomsFilter.connect(sortedSecureRoomModel.filterQuerySet);
        window.browseRoomsFiltersClear.connect(sortedSecureRoomModel.filtersClear);
        window.browseConvosFilter.connect(sortedOneToOneModel.filterQuerySet);
        window.browseConvosFiltersClear.connect(sortedOneToOneModel.filtersClear);
        secureRoomModel.addConvo("room-1", "Alpha");
        oneToOneModel.addConvo("convo-2", "Alex");
        var roomField = child("roomSearchEntry");
        var convoField = child("convoSearchEntry");
        roomField.text = "a";
        verify(window.browseRoomsPopup.visible);
        window.browseRoomsPopup.convoSelected("room-1", 0);
        compare(convoActivator.vgroupID, "room-1");
        compare(roomField.text, "");
        verify(!window.browseRoomsPopup.visible);
        convoField.text = "a";
        verify(window.browseConvosPopup.visible);
        window.browseConvosPopup.convoSelected("convo-2", 0);
        compare(convoActivator.vgroupID, "convo-2");
        compare(convoField.text, "");
        // A height change puts each popup back under its own field.
        window.atMentionPopup.height = 120;
        window.browseRoomsPopup.x = 0;
        window.browseConvosPopup.x = 0;
        window.browseRoomsPopup.height = 80;
        window.browseConvosPopup.height = 90;
        var below = roomField.mapToItem(null, roomField.x, roomField.height + 10);
        compare(window.browseRoomsPopup.x, below.x);
        compare(window.browseRoomsPopup.y, below.y);
        below = convoField.mapToItem(null, convoField.x, convoField.height + 10);
        compare(window.browseConvosPopup.x, below.x);
        compare(window.browseConvosPopup.y, below.y);
        secureRoomModel.clearConvos();
        oneToOneModel.clearConvos();
        compare(window.browseRoomsPopup.isBrowseSecureRooms, true);
        compare(window.browseConvosPopup.isBrowseSecureRooms, false);
    }

    function test_rootForwarders() {
        var pushed = spy(window, "sigSSOPushDeviceInfo");
        window.updateFileProgressBar("u-1", "uploading", 0.5, "a.png");
        compare(child("progress").height, 36);
        window.showFileShareDialog();
        window.openContactsFinder();
        window.showInvitePopup("Invite a friend");
        window.showContactSearchResultsHelp();
        window.sayNewDevice();
        window.showNetworkTile("n1", "Acme", "root@acme", false);
        compare(StubCalls.calls(), []);
        compare(findChild(child("progress"), "fileTransferItems").get(0)._label, "Uploading a.png...");
        // Nothing is prepared, so the upload dialog stays closed.
        verify(!child("fileShareDialog").visible);
        tryCompare(child("invitesListView"), "visible", true);
        compare(child("invitePopup").titleText, "Invite a friend");
        verify(child("invitePopup").visible);
        verify(child("contactSearchHelp").visible);
        child("invitePopup").dialog.close();
        child("contactSearchHelp").dialog.close();
        verify(!child("invitePopup").visible && !child("contactSearchHelp").visible);
        tryVerify(function () { return child("bannerNewDevice2").visible; });
        var tile = child("networkTile");
        compare([tile.networkId, tile.networkName, tile.networkAdmin, tile.onNetworkZero], ["n1", "Acme", "root@acme", false]);
        verify(tile.visible);

        child("settingsView").addDevice();
        tryCompare(child("addOtherDeviceView"), "visible", true);
        child("addOtherDeviceView").closeDrawer();
        tryCompare(child("addOtherDeviceView"), "visible", false);
        child("deviceManagerView").addDevice();
        tryCompare(child("addOtherDeviceView"), "visible", true);
        child("addOtherDeviceView").pushDeviceInfo("QR-TEXT");
        compare(pushed.count, 1);
        compare(pushed.signalArguments[0][0], "QR-TEXT");
    }

    function test_profileConversationClosesEditorDrawers() {
        var names = ["createRoom", "editRoom", "createConvo", "editConvo", "contactList"];
        child("editRoom").openDrawer();
        child("contactList").openDrawer();
        child("contactSettings").conversationStarted("erin");
        for (var i = 0; i < names.length; ++i)
            tryCompare(child(names[i]), "visible", false);
    }

    function test_landingAndMessageArea() {
        convoActivator.displayLanding = false;
        verify(!child("landing").visible);
        verify(child("messages").visible);
        // An open conversation shows the header's tools; the landing page clears them.
        convoActivator.openConvo("room-1");
        var ttl = findChild(child("header"), "ttlButton");
        verify(ttl.visible);
        child("sendVideo").visible = true;
        convoActivator.displayLanding = true;
        verify(child("landing").visible);
        verify(!child("messages").visible);
        verify(!ttl.visible);
        verify(!child("sendVideo").visible);
    }

    function test_layoutAtTheSmallestWindow() {
        var left = child("leftSide").width;
        var content = window.width - left;
        compare(child("header").width, content);
        compare(child("landing").width, content);
        compare(child("messages").width, content);
        compare(child("createConvo").width, content);
        compare(child("loginSettingsView").width, content - 50);
        compare(child("messages").height, window.height - 70);
        window.updateFileProgressBar("u-1", "downloading", 0.1, "b.pdf");
        window.updateFileProgressBar("u-2", "downloading", 0.1, "c.pdf");
        compare(child("messages").height, window.height - 70 - 72);
    }
}
