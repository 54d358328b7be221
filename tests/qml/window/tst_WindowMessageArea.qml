import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "MainWindowHarness.js" as Harness

// The main window with the real message area: it loads and shows a conversation without a
// warning, and its calls reach the real list and entry bar.
TestCase {
    id: testCase
    name: "WindowMessageArea"
    when: windowShown

    property var window: null

    WarningWatch { id: warnings }

    function initTestCase() { warnings.start(); }
    function cleanupTestCase() { warnings.stop(); }

    function child(name) {
        return Harness.child(testCase, window, name);
    }

    function init() {
        convoMessages.clearRows();
        convoActivator.reset();
        window = Harness.load(testCase);
        window.startSession();
    }

    function cleanup() {
        Harness.release(window);
        window = null;
        convoMessages.clearRows();
        convoActivator.displayLanding = true;
        var seen = warnings.take();
        verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
    }

    function test_openConversation() {
        for (var i = 0; i < 30; ++i)
            convoMessages.appendRow({ msgType: 3, basicType: "file", fileName: "f" + i + ".pdf",
                                      msgId: "f" + i, headerDate: "Today", convoId: "c",
                                      senderUserId: "alex", msgInbox: true, isReadMsg: true,
                                      tsSecs: 0, tsUsecs: 0, timeStamp: "", remainingttl: "",
                                      statusImage: "", sentMsg: false, canResendMsg: false,
                                      processing: false, isStarred: false, isSecureRoom: false,
                                      canShowBadge: false, hrMime: "", hrFileSize: "",
                                      hrFileType: "", basicExtension: "", cloudFileName: "",
                                      filekey: "" });
        convoActivator.openConvo("convo-1");
        convoActivator.displayLanding = false;
        var messages = child("messages");
        var list = child("msgsList");
        verify(messages.visible);
        verify(list.__selection !== undefined, "the real list");
        compare(messages.msgEntry.msgInput.name, "VM MSG ENTRY");
        waitForRendering(messages);
        tryCompare(list.msgListView, "count", 30);
        verify(list.msgListView.atYEnd);
        verify(list.msgListView.height > 0);
        // The main window's search jump and its end.
        window.messageView.messages.msgsList.goto_msgId("F12");
        compare(list.__searchResultMsgId, "F12");
        list.clearSearchResult();
        compare(list.__searchResultMsgId, "");
        messages.forceMsgInputActiveFocus();
        verify(messages.msgEntry.msgInput.activeFocus);
    }
}
