import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/messagelist"

// The message list over the test model: the delegate for each kind of row and what it finds and
// is asked, keys, the mouse protocol that feeds the selection and opens links, the jump after
// sending, the read timer, the jump button, search jumps and the copy of rows never drawn. Text,
// control, call and file rows are the doubles in doubles/ (known answers).
Item {
    id: scene
    width: 400
    height: 300

    property var passedOn: []

    QmlFileRedirect { id: redirect }

    Item {
        id: host
        anchors.fill: parent
        // Keys the list passed on; the modifier keys a key click presses first do not count.
        Keys.onPressed: {
            if (event.key !== Qt.Key_Control && event.key !== Qt.Key_Shift)
                scene.passedOn = scene.passedOn.concat([event.key]);
        }
    }

    TextInput { id: elsewhere; width: 10; height: 10 }

    Component { id: listComponent; MessageList { anchors.fill: parent } }

    SignalSpy { id: links; target: tovraWindow; signalName: "hyperlinkClicked" }
    WarningWatch { id: warnings }

    TestCase {
        id: test
        name: "MessageList"
        when: windowShown

        property Item list: null
        property Item view: null
        property Item area: null

        function initTestCase() {
            warnings.start();
            var doubles = { "MessageListItem.qml": "doubles/TextRow.qml",
                            "ControlMessageListItem.qml": "doubles/OtherRow.qml",
                            "AVMessageListItem.qml": "doubles/OtherRow.qml" };
            for (var name in doubles)
                redirect.redirect("qrc:/messagelist/" + name, Qt.resolvedUrl(doubles[name]));
            for (var file of ["FileRow.qml", "ImageRow.qml"])
                redirect.redirect("qrc:/filemessages/" + file, Qt.resolvedUrl("doubles/FileRow.qml"));
        }

        function cleanupTestCase() { warnings.stop(); }

        function init() {
            convoMessages.clearRows();
            convoActivator.reset();
            convoActivator.readMarks = 0;
            convoActivator.unreadMessages = 0;
            tovraSettings.isAutoUnlockMessages = true;
            tovraWindow.active = true;
            links.clear();
            scene.passedOn = [];
            clipboard.setText("before");
        }

        function cleanup() {
            if (list)
                list.destroy();
            list = null;
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function textRow(i, text, day) {
            return { msgType: 2, msgId: "m" + i, plainMessageText: text === undefined ? "text " + i : text,
                     strippedProcessedMsg: "", senderUserId: "user" + i, timeStamp: i + ":00 PM",
                     headerDate: day || "Today" };
        }

        // Rows newest first, then the list over them, laid out and at its newest row.
        function makeList(rows) {
            for (var i = 0; i < rows.length; ++i)
                convoMessages.appendRow(rows[i]);
            list = createTemporaryObject(listComponent, host);
            verify(list);
            view = list.msgListView;
            area = findChild(list, "listViewMouseArea");
            // Laid out; waitForRendering would wait out its timeout when no frame is pending.
            waitForItemPolished(view);
            return list;
        }

        function manyTextRows(n) {
            var rows = [];
            for (var i = 0; i < n; ++i)
                rows.push(textRow(i));
            return rows;
        }

        function loaderAt(i) { return view.itemAtIndex(i); }

        // A point of row i (in its own coordinates) in the list's mouse area.
        function at(i, x, y) {
            var loader = loaderAt(i);
            verify(loader, "row " + i + " is laid out");
            return loader.mapToItem(area, x, y === undefined ? loader.height / 2 : y);
        }

        function test_delegate_data() {
            return [
                { tag: "room creation", row: { msgType: 0 }, kind: "otherRow" },
                { tag: "room control", row: { msgType: 1 }, kind: "otherRow" },
                { tag: "text", row: { msgType: 2, plainMessageText: "hi" }, kind: "textRow" },
                { tag: "key verification", row: { msgType: 4 }, kind: "otherRow" },
                { tag: "call", row: { msgType: 5 }, kind: "otherRow" },
                { tag: "image", row: { msgType: 3, basicType: "image", isScreenshot: true },
                  kind: "image", screenshot: true },
                { tag: "image, no screenshot", row: { msgType: 3, basicType: "image",
                                                      isScreenshot: false },
                  kind: "image", screenshot: false },
                { tag: "audio", row: { msgType: 3, basicType: "audio" }, kind: "file",
                  fileType: "audio" },
                { tag: "file", row: { msgType: 3, basicType: "file", fileName: "a.pdf" },
                  kind: "file", fileType: "file" },
                { tag: "file of no known type", row: { msgType: 3, basicType: "zip" }, kind: "" },
                { tag: "unknown kind", row: { msgType: 7 }, kind: "" },
                { tag: "kind as a string", row: { msgType: "2" }, kind: "" },
                { tag: "no kind", row: { plainMessageText: "x" }, kind: "" },
            ];
        }

        function test_delegate(data) {
            var row = data.row;
            row.headerDate = "Today";
            makeList([row]);
            var loader = loaderAt(0);
            verify(loader);
            var item = loader.item;
            if (data.kind === "") {
                compare(item, null);
                compare(loader.height, 0);
            } else if (data.kind === "image") {
                compare(item.isScreenshot, data.screenshot, "updateIsScreenshot after loading");
            } else if (data.kind === "file") {
                compare(item.fileType, data.fileType, "updateFileType after loading");
            } else {
                compare(item.objectName, data.kind);
            }
            // Only text rows answer the list's text questions; the others give the defaults.
            var text = data.kind === "textRow";
            compare(loader.textPositionAt(25, 5), text ? 2 : -1);
            compare(loader.getLink(3), "");
            compare(loader.isSelectable(5, 5), text);
            if (text)
                compare(item.updateSelectionCalls, 1);
        }

        function test_delegateScope() {
            makeList([textRow(0, "a", "Today"), textRow(1, "b", "Yesterday")]);
            list.__searchResultMsgId = "m1";
            var newest = loaderAt(0).item;
            compare(newest.scopeListView, view);
            compare(newest.scopeSelection, list.__selection);
            compare(newest.scopeIndex, 0);
            compare(newest.scopeSection, "Today");
            compare(newest.scopeNextSection, "Yesterday", "the day of the older row above");
            compare(loaderAt(1).item.scopeSearchId, "m1");
            compare(newest.width, view.width);
        }

        function test_nullModelIsAnEmptyList() {
            makeList([]);
            compare(view.count, 0);
            list.__selection.selectAllItems();
            compare(list.__selection.isValid, false);
        }

        function test_keys_data() {
            return [
                { tag: "Ctrl+C", key: Qt.Key_C, mods: Qt.ControlModifier, copied: true },
                { tag: "Ctrl+Shift+C", key: Qt.Key_C, mods: Qt.ControlModifier | Qt.ShiftModifier,
                  copied: true },
                { tag: "C alone", key: Qt.Key_C, mods: Qt.NoModifier, passed: true },
                { tag: "Ctrl+A", key: Qt.Key_A, mods: Qt.ControlModifier, all: true },
                { tag: "Page Up", key: Qt.Key_PageUp, step: -0.05 },
                { tag: "Page Down", key: Qt.Key_PageDown, step: 0.05, fromTop: true },
                { tag: "Up", key: Qt.Key_Up, step: -0.01 },
                { tag: "Shift+Up", key: Qt.Key_Up, mods: Qt.ShiftModifier, step: -0.01 },
                { tag: "Down", key: Qt.Key_Down, step: 0.01, fromTop: true },
                { tag: "other key", key: Qt.Key_X, passed: true },
            ];
        }

        function test_keys(data) {
            makeList(manyTextRows(40));
            if (data.fromTop)
                view.positionViewAtEnd();
            list.__selection.selectEntireItem(3);
            list.forceActiveFocus();
            verify(list.activeFocus);
            var bar = findChild(list, "control");
            var before = bar.position;
            keyClick(data.key, data.mods === undefined ? Qt.NoModifier : data.mods);
            compare(clipboard.text(), data.copied ? "text 3" : "before");
            compare(list.__selection.endItemIndex, data.all ? 39 : 3);
            compare(scene.passedOn, data.passed ? [data.key] : []);
            if (data.step !== undefined)
                fuzzyCompare(bar.position, before + data.step, 0.0001);
            else
                fuzzyCompare(bar.position, before, 0.0001);
        }

        function test_losingFocusDeselects() {
            makeList(manyTextRows(3));
            list.forceActiveFocus();
            list.__selection.selectAllItems();
            verify(list.__selection.isValid);
            elsewhere.forceActiveFocus();
            compare(list.__selection.startItemIndex, -1);
            compare(list.__selection.isValid, false);
        }

        function test_pressDragRelease() {
            makeList(manyTextRows(5));
            elsewhere.forceActiveFocus();
            var start = at(0, 55);
            mousePress(area, start.x, start.y);
            verify(list.activeFocus, "a press on text takes the focus");
            compare(list.__selection.isSelecting, true);
            compare(view.interactive, false, "no flicking while selecting");
            compare(list.__selection.__anchorItemIndex, 0);
            compare(list.__selection.__anchorOffset, 5);
            var inside = at(0, 25);
            mouseMove(area, inside.x, inside.y);
            compare([list.__selection.startOffset, list.__selection.endOffset], [2, 5]);
            var older = at(2, 15);
            mouseMove(area, older.x, older.y);
            compare([list.__selection.startItemIndex, list.__selection.startOffset,
                     list.__selection.endItemIndex, list.__selection.endOffset], [0, 0, 2, -1]);
            mouseRelease(area, older.x, older.y);
            compare(list.__selection.isSelecting, false);
            compare(view.interactive, true);
            keyClick(Qt.Key_C, Qt.ControlModifier);
            compare(clipboard.text(), "user2, at 2:00 PM:\ntext 2\n\nuser1, at 1:00 PM:\ntext 1"
                                      + "\n\nuser0, at 0:00 PM:\ntext 0");
        }

        function test_doubleClickSelectsTheRow() {
            makeList(manyTextRows(3));
            var p = at(1, 35);
            mouseDoubleClickSequence(area, p.x, p.y);
            compare([list.__selection.startItemIndex, list.__selection.startOffset,
                     list.__selection.endItemIndex, list.__selection.endOffset], [1, 0, 1, -1]);
            compare(list.__selection.isSelecting, false);
        }

        function test_declinedPress_data() {
            return [
                { tag: "control line", row: 1, x: 20, own: true },
                { tag: "call bubble", row: 2, x: 20, own: true },
                { tag: "a text row's own controls", row: 0, x: 370, own: true },
                { tag: "gap between rows", row: 0, x: 20, gap: true },
                { tag: "above the oldest row", row: -1, x: 20 },
            ];
        }

        function test_declinedPress(data) {
            makeList([textRow(0), { msgType: 1, headerDate: "Today" },
                      { msgType: 5, headerDate: "Today" }]);
            list.__selection.selectEntireItem(0);
            elsewhere.forceActiveFocus();
            var p;
            if (data.row < 0)
                p = Qt.point(data.x, 5);
            else if (data.gap)
                p = at(0, data.x, -1);
            else
                p = at(data.row, data.x);
            if (data.row < 0 || data.gap)
                compare(view.indexAt(p.x, p.y + view.contentY), -1, "no row under the point");
            var row = data.row >= 0 ? loaderAt(data.row).item : null;
            var ownBefore = row ? row.ownPresses : 0;
            mousePress(area, p.x, p.y);
            mouseRelease(area, p.x, p.y);
            verify(!list.activeFocus);
            verify(elsewhere.activeFocus);
            compare([list.__selection.startItemIndex, list.__selection.endItemIndex], [0, 0]);
            compare(list.__selection.isSelecting, false);
            compare(links.count, 0);
            if (data.own)
                compare(row.ownPresses, ownBefore + 1, "the press reached the row's own controls");
        }

        function test_clickOpensLinks_data() {
            return [
                { tag: "still", dx: 0, dy: 0, opens: true },
                { tag: "4 px in x", dx: 4, dy: 0, opens: true },
                { tag: "4 px in y", dx: 0, dy: -4, opens: true },
                { tag: "5 px in x", dx: 5, dy: 0, opens: false },
                { tag: "5 px in y", dx: 0, dy: 5, opens: false },
                { tag: "-5 px in x", dx: -5, dy: 0, opens: false },
                { tag: "no link there", dx: 0, dy: 0, opens: false, text: "plain" },
            ];
        }

        function test_clickOpensLinks(data) {
            makeList([textRow(0, data.text || "a link here")]);
            var p = at(0, 60, 15);
            mousePress(area, p.x, p.y);
            mouseMove(area, p.x + data.dx, p.y + data.dy);
            mouseRelease(area, p.x + data.dx, p.y + data.dy);
            compare(links.count, data.opens ? 1 : 0);
            if (data.opens)
                compare(links.signalArguments[0][0],
                        "https://example.org/" + Math.floor((60 + data.dx) / 10));
        }

        function test_snapToLastAfterSending() {
            makeList(manyTextRows(40));
            view.positionViewAtEnd();
            verify(!view.atYEnd);
            list.snapToLast();
            compare(view.itemAdded, true);
            convoMessages.insertRow(0, textRow(40, "sent"));
            tryCompare(view, "atYEnd", true);
            tryCompare(view, "itemAdded", false);
            verify(!findChild(list, "scrollButton").visible);
        }

        function test_othersMessageLeavesTheViewAlone() {
            makeList(manyTextRows(40));
            view.positionViewAtEnd();
            var delay = findChild(list, "itemAddDelay");
            convoMessages.insertRow(0, textRow(40, "from someone"));
            compare(delay.running, false);
            verify(!view.atYEnd);
            compare(view.itemAdded, false);
        }

        function test_readTimer_data() {
            return [
                { tag: "arrival, active, at the end", marks: 1 },
                { tag: "arrival, window inactive", inactive: true, marks: 0 },
                { tag: "arrival while scrolled up", scrolledUp: true, marks: 0 },
                { tag: "arrival, auto-unlock off", autoUnlockOff: true, marks: 1 },
            ];
        }

        // The list calls the controller; whether it marks anything is the controller's choice
        // (it does nothing with auto-unlock off).
        function test_readTimer(data) {
            makeList(manyTextRows(40));
            var timer = findChild(list, "markReadTimer");
            tryCompare(timer, "running", false);
            convoActivator.readMarks = 0;
            tovraSettings.isAutoUnlockMessages = !data.autoUnlockOff;
            tovraWindow.active = !data.inactive;
            if (data.scrolledUp) {
                view.positionViewAtEnd();
                tryCompare(timer, "running", false);
            }
            convoMessages.insertRow(0, textRow(40, "new"));
            compare(timer.running, data.marks > 0);
            tryCompare(timer, "running", false);
            compare(convoActivator.readMarks, data.marks);
        }

        function test_reachingTheEnd_data() {
            return [ { tag: "auto-unlock on", autoUnlock: true, marks: 1 },
                     { tag: "auto-unlock off", autoUnlock: false, marks: 0 } ];
        }

        function test_reachingTheEnd(data) {
            makeList(manyTextRows(40));
            var timer = findChild(list, "markReadTimer");
            tovraSettings.isAutoUnlockMessages = data.autoUnlock;
            view.positionViewAtEnd();
            tryCompare(timer, "running", false);
            convoActivator.readMarks = 0;
            view.positionViewAtBeginning();
            verify(view.atYEnd);
            compare(timer.running, data.autoUnlock);
            tryCompare(timer, "running", false);
            compare(convoActivator.readMarks, data.marks);
            if (!data.autoUnlock)
                return;
            // Leaving the end stops a pending mark.
            view.positionViewAtEnd();
            view.positionViewAtBeginning();
            verify(timer.running);
            view.positionViewAtEnd();
            compare(timer.running, false);
        }

        function test_conversationSwitch() {
            makeList(manyTextRows(40));
            var timer = findChild(list, "markReadTimer");
            view.positionViewAtEnd();
            list.forceActiveFocus();
            list.__selection.selectAllItems();
            tryCompare(timer, "running", false);
            convoActivator.readMarks = 0;
            tovraSettings.isAutoUnlockMessages = false;
            convoActivator.openConvo("other");
            compare(list.__selection.isValid, false);
            verify(view.atYEnd, "the newest message shows");
            verify(timer.running, "restarted whatever the setting");
            tryCompare(convoActivator, "readMarks", 1);
        }

        function test_scrollButton() {
            makeList(manyTextRows(40));
            var button = findChild(list, "scrollButton");
            verify(!button.visible, "hidden at the end");
            view.positionViewAtEnd();
            verify(button.visible);
            compare(button.opacity, 0.5);
            compare(button.color, branding.chatMsgScrollBtnColor);
            compare(button.backgroundColor, branding.chatMsgScrollBtnBgColor);
            mouseMove(button, button.width / 2, button.height / 2);
            tryCompare(button, "opacity", 1.0);
            mouseMove(list, 5, 5);
            tryCompare(button, "opacity", 0.5);
            convoActivator.unreadMessages = 2;
            compare(button.opacity, 1.0);
            compare(button.color, branding.chatMsgScrollBtnOnColor);
            compare(button.backgroundColor, branding.chatMsgScrollBtnOnBgColor);
            compare(button.name, branding.chatMsgScrollBtnImgSrc);
            compare(button.backgroundName, branding.chatMsgScrollBtnBgImgSrc);
            compare([button.width, button.height], [50, 50]);
            convoActivator.readMarks = 0;
            mouseClick(button);
            verify(view.atYEnd);
            compare(convoActivator.readMarks, 1, "the button marks read at once");
            verify(!button.visible);
        }

        function test_gotoMsgId() {
            makeList(manyTextRows(60));
            list.goto_msgId("M30");
            compare(list.__searchResultMsgId, "M30");
            verify(loaderAt(30), "the row found is laid out");
            var centre = loaderAt(30).mapToItem(view, 0, loaderAt(30).height / 2).y;
            verify(Math.abs(centre - view.height / 2) <= 21, "centred: " + centre);
            var contentY = view.contentY;
            list.goto_msgId("m3");
            list.goto_msgId("nowhere");
            compare(list.__searchResultMsgId, "m3", "a miss keeps the last highlight");
            list.goto_msgId("m3");
            contentY = view.contentY;
            list.goto_msgId("m");
            compare(view.contentY, contentY, "a part of an id finds nothing");
            list.clearSearchResult();
            compare(list.__searchResultMsgId, "");
        }

        // A received message still under its cover is not copied: no text and no header, as a row
        // without text, until it is unlocked or messages unlock by themselves.
        function test_copyLeavesOutLockedMessages_data() {
            var kept = "user2, at 2:00 PM:\ntext 2\n\n";
            var oldest = "user0, at 0:00 PM:\ntext 0";
            return [
                { tag: "locked", autoUnlock: false, read: false,
                  copied: kept + "\n\n\n" + oldest },
                { tag: "messages unlock by themselves", autoUnlock: true, read: false,
                  copied: kept + "user1, at 1:00 PM:\nsecret 1\n\n" + oldest },
                { tag: "unlocked", autoUnlock: false, read: true,
                  copied: kept + "user1, at 1:00 PM:\nsecret 1\n\n" + oldest }
            ];
        }

        function test_copyLeavesOutLockedMessages(data) {
            tovraSettings.isAutoUnlockMessages = data.autoUnlock;
            var rows = manyTextRows(3);
            rows[0].msgInbox = true;
            rows[0].isReadMsg = true;
            rows[1].plainMessageText = "secret 1";
            rows[1].strippedProcessedMsg = "secret 1";
            rows[1].msgInbox = true;
            rows[1].isReadMsg = data.read;
            rows[2].msgInbox = false;
            rows[2].isReadMsg = false;
            makeList(rows);
            list.forceActiveFocus();
            keyClick(Qt.Key_A, Qt.ControlModifier);
            keyClick(Qt.Key_C, Qt.ControlModifier);
            compare(clipboard.text(), data.copied);
        }

        // Rows never drawn have no stripped text yet: Select All + Ctrl+C keeps their plain text.
        function test_copyOfRowsNeverDrawn() {
            var rows = manyTextRows(3);
            rows[1].strippedProcessedMsg = "stripped 1";
            rows.push({ msgType: 1, messageText: "control", headerDate: "Today" });
            makeList(rows);
            list.forceActiveFocus();
            keyClick(Qt.Key_A, Qt.ControlModifier);
            keyClick(Qt.Key_C, Qt.ControlModifier);
            // The control line is the oldest row: an empty header line and its separator.
            compare(clipboard.text(), "\n\n\n"
                    + "user2, at 2:00 PM:\ntext 2\n\n"
                    + "user1, at 1:00 PM:\nstripped 1\n\n"
                    + "user0, at 0:00 PM:\ntext 0");
        }
    }
}
