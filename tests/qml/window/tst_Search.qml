import QtQuick 2.9
import QtTest 1.2
import "../support/StubCalls.js" as StubCalls
import "qrc:/style.js" as TovraStyle
import "MainWindowHarness.js" as Harness

// The message search panel: which search each input starts, the star switch, opening, closing by
// every road, and a chosen hit.
TestCase {
    id: testCase
    name: "Search"
    when: windowShown

    property var window: null
    property var input: null
    property var header: null

    function child(name) {
        return Harness.child(testCase, window, name);
    }

    function init() {
        window = Harness.load(testCase);
        window.startSession();
        input = child("searchInput");
        header = child("header");
        searchModel.searches = [];
        TovraStyle.setSearchWords("");
        StubCalls.clear();
    }

    function cleanup() {
        Harness.release(window);
        window = null;
    }

    function openSearch() {
        window.processShortcut("find");
        verify(child("searchPanelTransientItem").visible);
        searchModel.searches = [];
    }

    function test_typingWhileClosedStartsNothing() {
        input.text = "hello";
        compare(searchModel.searches, []);
    }

    function test_opening() {
        var overlay = window.rightSideOverlay;
        var before = String(overlay.color);
        window.processShortcut("find");
        verify(input.activeFocus);
        verify(child("searchPanelTransientItem").visible);
        verify(overlay.visible);
        compare(String(overlay.color), "#000000");
        // The view slides left by the left column; the panel comes in at the right edge.
        var left = child("leftSide").width;
        tryCompare(child("messageView").anchors, "leftMargin", -left);
        compare(child("searchPanel").x, window.width - left);
        header.searchExpanded = false;
        compare(String(overlay.color), before);
        verify(!overlay.visible);
        tryCompare(child("messageView").anchors, "leftMargin", 0);
    }

    function test_plainTyping() {
        openSearch();
        input.text = "a";
        input.text = "ab";
        input.text = "";
        compare(searchModel.searches, ["keywords|a|Tovra_Message|bodyText|true", "keywords|ab|Tovra_Message|bodyText|true",
                                       "keywords||Tovra_Message|bodyText|true"]);
        compare(TovraStyle.keywords, "");
    }

    function test_starModeTyping() {
        openSearch();
        mouseClick(child("searchResetButton"));
        compare(child("searchPanel").starSearchOn, true);
        compare(searchModel.searches, ["star"]);
        searchModel.searches = [];
        input.text = "a";
        input.text = "ab";
        input.text = "abc";
        input.text = "ab";
        input.text = "a";
        input.text = "";
        compare(searchModel.searches, ["starkeywords|a|Tovra_Message|bodyText", "starkeywords|ab|Tovra_Message|bodyText",
                                       "starkeywords|abc|Tovra_Message|bodyText", "starkeywords|ab|Tovra_Message|bodyText",
                                       "starkeywords|a|Tovra_Message|bodyText", "star"]);
        // The plain star search leaves the last highlight words.
        compare(TovraStyle.keywords, "a");
        // Blanks count as text: no trimming.
        input.text = "  ";
        compare(searchModel.searches[searchModel.searches.length - 1], "starkeywords|  |Tovra_Message|bodyText");
    }

    function test_starButtonOnAnEmptyField() {
        openSearch();
        var button = child("searchResetButton");
        compare(String(button.source), "qrc:/images/ic_star_mini_off.png");
        mouseClick(button);
        compare(String(button.source), "qrc:/images/ic_star_mini_on.png");
        mouseClick(button);
        compare(child("searchPanel").starSearchOn, false);
        compare(searchModel.searches, ["star", "keywords||Tovra_Message|bodyText|true"]);
    }

    function test_clearButtonWithText() {
        openSearch();
        mouseClick(child("searchResetButton"));
        input.text = "cat";
        var button = child("searchResetButton");
        compare(String(button.source), "qrc:/images/icon_close.svg");
        searchModel.searches = [];
        mouseClick(button);
        compare(input.text, "");
        compare(child("searchPanel").starSearchOn, false);
        compare(searchModel.searches, ["keywords||Tovra_Message|bodyText|true"]);
        compare(String(button.source), "qrc:/images/ic_star_mini_off.png");
    }

    function test_enterSearchesAndFocusesTheHits() {
        openSearch();
        input.text = "dog";
        searchModel.searches = [];
        input.accepted();
        compare(searchModel.searches, ["keywords|dog|Tovra_Message|bodyText|true"]);
        verify(child("searchResultsTable").activeFocus);
    }

    function test_closingReturnsToTheClosedState() {
        openSearch();
        mouseClick(child("searchResetButton"));
        input.text = "owl";
        searchModel.searches = [];
        child("msgsList").__searchResultMsgId = "msg-1";
        StubCalls.clear();
        mouseClick(child("searchCloseButton"));
        compare(header.searchExpanded, false);
        compare(input.text, "");
        compare(child("searchPanel").starSearchOn, false);
        compare(TovraStyle.keywords, "");
        // One explicit search empties the hits; the cleared text starts none of its own.
        compare(searchModel.searches, ["keywords||Tovra_Message|bodyText|undefined"]);
        compare(child("msgsList").__searchResultMsgId, "", "the list's highlight ends");
        verify(!child("searchPanelTransientItem").visible);
        verify(child("messageView").activeFocus);
        // Reopening starts plain and empty.
        openSearch();
        compare(input.text, "");
        compare(String(child("searchResetButton").source), "qrc:/images/ic_star_mini_off.png");
    }

    function test_escape() {
        window.requestActivate();
        tryCompare(window, "active", true);
        input.forceActiveFocus();
        keyClick(Qt.Key_Escape);
        compare(header.searchExpanded, false);
        openSearch();
        verify(input.activeFocus);
        keyClick(Qt.Key_Escape);
        compare(header.searchExpanded, false);
        verify(!child("searchPanelTransientItem").visible);
    }

    function test_pressesInAndOutsideThePanel() {
        openSearch();
        var left = child("leftSide").width;
        tryCompare(child("messageView").anchors, "leftMargin", -left);
        // Inside the panel: stays open.
        mousePress(child("searchResultsTable"), 20, 200);
        mouseRelease(child("searchResultsTable"), 20, 200);
        verify(header.searchExpanded);
        // On the magnifying glass (the panel's controller, under the overlay): nothing changes.
        var glass = header.magnifyingGlassSpacer;
        mouseClick(glass);
        verify(header.searchExpanded);
        // On the dimmed conversation area: closes, and the press reaches nothing below.
        child("msgsList").__searchResultMsgId = "msg-1";
        StubCalls.clear();
        mouseClick(child("rightSideOverlay"), 100, 300);
        compare(header.searchExpanded, false);
        compare(child("msgsList").__searchResultMsgId, "");
        compare(StubCalls.calls(), []);
    }

    function test_choosingAHit() {
        openSearch();
        input.text = "fox";
        convoMessages.clearRows();
        for (var i = 0; i < 12; ++i)
            convoMessages.appendRow({ msgType: 3, basicType: "file", fileName: "f" + i,
                                      msgId: "msg-" + i, headerDate: "Today", convoId: "c",
                                      senderUserId: "alex", msgInbox: true, isReadMsg: true,
                                      tsSecs: 0, tsUsecs: 0, timeStamp: "", remainingttl: "",
                                      statusImage: "", sentMsg: false, canResendMsg: false,
                                      processing: false, isStarred: false, isSecureRoom: false,
                                      canShowBadge: false, hrMime: "", hrFileSize: "",
                                      hrFileType: "", basicExtension: "", cloudFileName: "",
                                      filekey: "" });
        child("searchResultsTable").searchResultSelected("msg-9");
        compare(child("msgsList").__searchResultMsgId, "msg-9", "the list jumped to the hit");
        convoMessages.clearRows();
        verify(header.searchExpanded);
        compare(input.text, "fox");
    }

    function test_busyIndicatorFollowsTheModel() {
        var busy = child("busy");
        verify(!busy.visible);
        searchModel.searching = true;
        verify(busy.visible);
        searchModel.searching = false;
        verify(!busy.visible);
    }
}
