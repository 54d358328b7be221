import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/convolist"

// The left column over the model stand-ins and the real sorted views: the room list shown or not,
// the height sharing, creating rooms and conversations, the search fields driving the browse
// popups by keys and by mouse, the popup's rows, and names shown as they are.
Item {
    id: top
    width: 1020
    height: 675

    ConvoListWindow {
        id: tovraWindow
        convoListArea: area

        // The keys the column leaves unaccepted reach the window.
        property var keysSeen: []
        Keys.onPressed: {
            if (event.key !== Qt.Key_Shift)
                keysSeen = keysSeen.concat([event.key]);
        }

        ConvoListArea {
            id: area
            x: 0
            y: 60
            width: 320
            height: 560
        }
    }

    ConnectionProbe { id: probe }

    WarningWatch { id: warnings }

    TestCase {
        id: test
        name: "ConvoLists"
        when: windowShown

        property var roomField: findChild(area.roomList, "roomSearchEntry")
        property var convoField: findChild(area.convoList, "convoSearchEntry")
        property var roomsPopup: tovraWindow.browseRoomsPopup

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            area.height = 560;
            area.y = 60;
            roomsPopup.y = 0;
            roomField.text = "";
            convoField.text = "";
            secureRoomModel.clearConvos();
            oneToOneModel.clearConvos();
            convoActivator.reset();
            convoActivator.landingActivations = 0;
            tovraDashboardData.isServerConnected = true;
            environmentMgr.roomsEnabled = true;
            environmentMgr.canCreateRoom = true;
            mouseMove(top, 1000, 650);
            tovraWindow.reset();
            sortedSecureRoomModel.clearCalls();
        }

        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function part(item, name) {
            var found = findChild(item, name);
            verify(found !== null, "no " + name);
            return found;
        }

        // The views apply model changes when they lay out; until then they show the old rows.
        function laidOut(view) {
            view.forceLayout();
            return view;
        }

        function addRooms(names) {
            for (var i = 0; i < names.length; ++i)
                secureRoomModel.addConvo("room-" + names[i], names[i], { convoPurpose: "about " + names[i] });
        }

        function typeInto(field, text) {
            field.forceActiveFocus();
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i));
        }

        function test_roomListShown_data() {
            return [
                { tag: "rooms on, none yet", enabled: true, rooms: 0, shown: true },
                { tag: "rooms on, one", enabled: true, rooms: 1, shown: true },
                { tag: "rooms off, one left", enabled: false, rooms: 1, shown: true },
                { tag: "rooms off, none", enabled: false, rooms: 0, shown: false },
            ];
        }

        function test_roomListShown(data) {
            environmentMgr.roomsEnabled = data.enabled;
            if (data.rooms > 0)
                addRooms(["Alpha"]);
            compare(area.roomList.visible, data.shown);
            compare(area.roomList.enabled, data.shown);
            var convos = area.convoList;
            tryCompare(convos, "height", data.shown ? area.height / 2 : area.height);
            if (data.shown)
                compare(area.roomList.height, area.height / 2);
            // Rooms off with one left: the list goes with the last room.
            if (!data.enabled && data.rooms > 0) {
                secureRoomModel.clearConvos();
                verify(!area.roomList.visible);
                tryCompare(convos, "height", area.height);
            }
        }

        function test_shortColumnKeepsTheMinimums() {
            area.height = 150;
            tryCompare(area.roomList, "height", 100);
            compare(area.convoList.height, 100);
        }

        // What a press in the header or a click on the plus starts, by permission and connection.
        function test_create_data() {
            return [
                { tag: "room", rooms: true, can: true, on: true, connected: true,
                  plus: true, calls: ["beginCreateRoom", "openDrawer|createRoom"] },
                { tag: "room, no right", rooms: true, can: false, on: true, connected: true,
                  plus: false, calls: [] },
                { tag: "room, rooms off", rooms: true, can: true, on: false, connected: true,
                  plus: false, calls: [] },
                { tag: "room, offline", rooms: true, can: true, on: true, connected: false,
                  plus: true, calls: ["connectionError"] },
                { tag: "conversation", rooms: false, can: false, on: false, connected: true,
                  plus: true, calls: ["beginCreateConvo", "openDrawer|createConvo"] },
                { tag: "conversation, offline", rooms: false, can: true, on: true, connected: false,
                  plus: true, calls: ["connectionError"] },
            ];
        }

        function test_create(data) {
            addRooms(["Alpha"]);
            environmentMgr.canCreateRoom = data.can;
            environmentMgr.roomsEnabled = data.on;
            tovraDashboardData.isServerConnected = data.connected;
            var list = data.rooms ? area.roomList : area.convoList;
            var plus = part(list, "plusIcon");
            compare(plus.visible, data.plus);
            var header = part(list, "header");
            mousePress(header, 40, header.height / 2);
            mouseRelease(header, 40, header.height / 2);
            compare(tovraWindow.calls, data.calls);
            compare(convoActivator.landingActivations, data.calls.length > 1 ? 1 : 0);
            if (data.plus) {
                tovraWindow.reset();
                mouseClick(plus);
                compare(tovraWindow.calls, data.calls, "the plus starts the same way");
            }
        }

        function test_creatingConvoClosesTheOtherDrawers() {
            tovraWindow.messageView.createRoom.get();
            tovraWindow.messageView.editConvo.get();
            area.convoList.createConvo();
            compare(tovraWindow.calls, ["closeDrawer|createRoom", "closeDrawer|editConvo", "beginCreateConvo",
                                        "openDrawer|createConvo"]);
            tovraWindow.reset();
            tovraWindow.messageView.createConvo.get();
            area.roomList.createRoom();
            compare(tovraWindow.calls, ["closeDrawer|createConvo", "beginCreateRoom", "openDrawer|createRoom"]);
        }

        function test_headerLightsOverHeaderAndPlus() {
            var list = area.convoList;
            var header = part(list, "header");
            mouseMove(header, 40, header.height / 2);
            tryVerify(function () { return list.__highlighted; });
            var plus = part(list, "plusIcon");
            mouseMove(plus, plus.width / 2, plus.height / 2);
            verify(list.__highlighted, "still lit over the plus");
            verify(Qt.colorEqual(header.color, branding.snSectionHeaderOnBgColor));
            mouseMove(top, 1000, 650);
            tryVerify(function () { return !list.__highlighted; });
            verify(Qt.colorEqual(header.color, branding.snSectionHeaderBgColor));
        }

        // The first character opens the popup on that character; each change sends the whole text.
        function test_typingDrivesThePopup() {
            addRooms(["Alpha", "Alps", "Beta", "Gamma"]);
            typeInto(roomField, "a");
            verify(area.roomList.showPopup);
            compare(tovraWindow.calls.slice(0, 2), ["browseRoomsFiltersClear", "browseRoomsFilter|a"]);
            verify(roomsPopup.visible);
            compare(roomsPopup.currVisibleItems, 4);
            keyClick("l");
            compare(tovraWindow.calls.filter(function (c) { return c.indexOf("browseRoomsFilter|") === 0; }),
                    ["browseRoomsFilter|a", "browseRoomsFilter|al"]);
            compare(roomsPopup.currVisibleItems, 2);
            compare(roomsPopup.currentListItem(), "room-Alpha");
            // Below the field: 15 units right of its left edge, 10 px under it.
            var at = roomField.mapToItem(null, 0, roomField.height);
            compare(roomsPopup.x, at.x + 15);
            compare(roomsPopup.y, at.y + 10);
            keyClick(Qt.Key_Backspace);
            keyClick(Qt.Key_Backspace);
            verify(!roomsPopup.visible);
            verify(!area.roomList.showPopup);
            compare(sortedSecureRoomModel.isQuery, false);
            compare(sortedSecureRoomModel.count, 4, "the view is unfiltered again");
        }

        function test_noMatchHidesThePopup() {
            addRooms(["Alpha"]);
            typeInto(roomField, "zz");
            verify(!roomsPopup.visible);
            compare(roomField.text, "zz");
            keyClick(Qt.Key_Return);
            compare(convoActivator.activations, ["activate|"]);
            compare(convoActivator.vgroupID, "");
            compare(roomField.text, "");
        }

        function test_arrowsAndReturn() {
            addRooms(["Alpha", "Alps", "Alto"]);
            typeInto(roomField, "al");
            keyClick(Qt.Key_Up);
            compare(roomsPopup.currentListItem(), "room-Alpha", "up at the first row moves nothing");
            keyClick(Qt.Key_Down);
            keyClick(Qt.Key_Down);
            keyClick(Qt.Key_Down);
            compare(roomsPopup.currentListItem(), "room-Alto", "down at the last row moves nothing");
            keyClick(Qt.Key_Up);
            keyClick(Qt.Key_Return);
            compare(convoActivator.activations, ["activate|room-Alps"]);
            verify(!roomsPopup.visible);
            compare(roomField.text, "");
            verify(part(area.roomList, "secureRoomListView").activeFocus);
        }

        // Keys with the popup closed: which the field passes on, and where the focus goes.
        function test_keysWithThePopupClosed_data() {
            return [
                { tag: "Down", key: Qt.Key_Down, modifiers: Qt.NoModifier, accepted: false, toList: false },
                { tag: "Up", key: Qt.Key_Up, modifiers: Qt.NoModifier, accepted: false, toList: false },
                { tag: "Return", key: Qt.Key_Return, modifiers: Qt.NoModifier, accepted: true, toList: true },
                { tag: "Shift+Return", key: Qt.Key_Return, modifiers: Qt.ShiftModifier, accepted: false, toList: true },
                { tag: "Enter", key: Qt.Key_Enter, modifiers: Qt.NoModifier, accepted: true, toList: true },
                { tag: "Tab", key: Qt.Key_Tab, modifiers: Qt.NoModifier, accepted: true, toList: true },
                { tag: "Escape", key: Qt.Key_Escape, modifiers: Qt.NoModifier, accepted: true, toList: true },
            ];
        }

        function test_keysWithThePopupClosed(data) {
            convoField.forceActiveFocus();
            tovraWindow.keysSeen = [];
            keyClick(data.key, data.modifiers);
            compare(tovraWindow.keysSeen, data.accepted ? [] : [data.key], "passed on to the parents");
            compare(convoActivator.activations, []);
            compare(convoField.text, "");
            compare(part(area.convoList, "convoListView").activeFocus, data.toList);
            compare(convoField.activeFocus, !data.toList);
        }

        function test_pickWithTheMouse() {
            addRooms(["Alpha", "Alps"]);
            typeInto(roomField, "al");
            var list = laidOut(part(roomsPopup, "browseConvosList"));
            var second = list.itemAtIndex(1);
            var at = second.mapToItem(top, 20, 10);
            mousePress(second, 20, 10);
            compare(convoActivator.activations, ["activate|room-Alps"]);
            verify(!roomsPopup.visible);
            compare(roomField.text, "");
            verify(roomField.activeFocus, "a pick with the mouse leaves the focus where it was");
            // The row went with the popup's filter; the release lands where it was.
            mouseRelease(top, at.x, at.y);
        }

        // How many rows the popup shows, by matches and by the room below it.
        function test_popupRows_data() {
            return [
                { tag: "3 matches", matches: 3, room: 0, rows: 3, scrolls: false },
                { tag: "12 matches", matches: 12, room: 0, rows: 8, scrolls: true },
                { tag: "room for 2.6 rows", matches: 5, room: 2.6, rows: 2, scrolls: true },
                { tag: "room for half a row", matches: 5, room: 0.5, rows: 0, scrolls: true },
            ];
        }

        function test_popupRows(data) {
            var names = [];
            for (var i = 0; i < data.matches; ++i)
                names.push("Match " + (i < 10 ? "0" : "") + i);
            addRooms(names);
            // The popup lies 82 px under the column's top (header, band, field, 10 px): the column
            // moves down until only the wanted number of rows fits below it.
            if (data.room > 0)
                area.y = tovraWindow.height - data.room * 38 - 82;
            typeInto(roomField, "match");
            verify(roomsPopup.visible);
            compare(roomsPopup.y, area.y + 82);
            compare(roomsPopup.currVisibleItems, data.rows);
            compare(roomsPopup.height, data.rows * 38);
            var list = laidOut(part(roomsPopup, "browseConvosList"));
            compare(list.interactive, data.scrolls);
            compare(part(roomsPopup, "control").visible, data.scrolls);
            compare(list.currentIndex, 0);
        }

        function test_wheelOverThePopupGoesNowhere() {
            addRooms(["Alpha", "Alps"]);
            typeInto(roomField, "al");
            var list = part(roomsPopup, "browseConvosList");
            var view = part(area.roomList, "secureRoomListView");
            mouseWheel(roomsPopup, 20, 20, 0, -120);
            compare(list.contentY, 0);
            compare(view.contentY, 0);
        }

        function test_browseRowShowsPurposeOnlyForRooms() {
            secureRoomModel.addConvo("room-a", "Alpha", { convoPurpose: "Plans" });
            secureRoomModel.addConvo("room-b", "Alder", { convoPurpose: "" });
            oneToOneModel.addConvo("convo-a", "Alex", { convoPurpose: "Plans" });
            typeInto(roomField, "al");
            var rows = laidOut(part(roomsPopup, "browseConvosList"));
            var withPurpose = rows.itemAtIndex(1);
            compare(part(withPurpose, "convoDisplayName").text, "Alpha");
            verify(part(withPurpose, "convoDescription").visible);
            compare(part(withPurpose, "convoDescription").text, "(Plans)");
            verify(!part(rows.itemAtIndex(0), "convoDescription").visible);
            keyClick(Qt.Key_Escape);
            typeInto(convoField, "al");
            var convoRows = laidOut(part(tovraWindow.browseConvosPopup, "browseConvosList"));
            verify(!part(convoRows.itemAtIndex(0), "convoDescription").visible);
            keyClick(Qt.Key_Escape);
        }

        function test_lastOneLeavingClearsTheHeader() {
            addRooms(["Alpha"]);
            oneToOneModel.addConvo("convo-1", "Alex");
            laidOut(part(area.roomList, "secureRoomListView"));
            laidOut(part(area.convoList, "convoListView"));
            tovraWindow.reset();
            secureRoomModel.removeConvo("room-Alpha");
            laidOut(part(area.roomList, "secureRoomListView"));
            compare(tovraWindow.calls, []);
            oneToOneModel.removeConvo("convo-1");
            laidOut(part(area.convoList, "convoListView"));
            compare(tovraWindow.calls, ["clearHeader"]);
        }

        // A header that takes no press (no right to create rooms) lets it reach the list's own area.
        function test_pressOnTheBackgroundTakesTheFocus() {
            environmentMgr.canCreateRoom = false;
            roomField.forceActiveFocus();
            var header = part(area.roomList, "header");
            mouseClick(header, 40, header.height / 2);
            verify(!roomField.activeFocus);
            verify(area.roomList.activeFocus);
            compare(tovraWindow.calls, []);
        }

        // Names are text: markup, entities and placeholders show as typed; nothing is fetched.
        function test_hostileNamesShowLiterally_data() {
            return [
                { tag: "bold tag", name: "<b>Boss</b>" },
                { tag: "picture", name: "<img src=\"http://127.0.0.1:" + probe.port + "/p.png\">x" },
                { tag: "entity", name: "Tom &amp; Jerry" },
                { tag: "placeholder", name: "Plan %1 %2" },
            ];
        }

        function test_hostileNamesShowLiterally(data) {
            secureRoomModel.addConvo("room-1", data.name, { convoPurpose: data.name });
            oneToOneModel.addConvo("convo-1", data.name);
            var roomView = laidOut(part(area.roomList, "secureRoomListView"));
            var convoView = laidOut(part(area.convoList, "convoListView"));
            tryVerify(function () { return roomView.itemAtIndex(0) !== null && convoView.itemAtIndex(0) !== null; });
            var texts = [part(roomView.itemAtIndex(0), "descriptionTxt"), part(convoView.itemAtIndex(0), "descriptionTxt")];
            roomField.forceActiveFocus();
            roomField.text = data.name.charAt(0);
            verify(roomsPopup.visible);
            var row = laidOut(part(roomsPopup, "browseConvosList")).itemAtIndex(0);
            texts.push(part(row, "convoDisplayName"));
            var purpose = part(row, "convoDescription");
            for (var i = 0; i < texts.length; ++i) {
                compare(texts[i].text, data.name);
                compare(texts[i].textFormat, Text.PlainText);
            }
            compare(purpose.text, "(" + data.name + ")");
            compare(purpose.textFormat, Text.PlainText);
            waitForRendering(top);
            wait(0);
            compare(probe.connections, 0);
            roomField.text = "";
        }
    }
}
