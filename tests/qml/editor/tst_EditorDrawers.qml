import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import com.tovra.models 1.0
import "qrc:/editor"

// The five drawers that host the editor, over the people fixture: what opening and closing do to
// the editor, the root signals each confirmation sends with their arguments and order, the
// guards of the drawers that wait, and their outcomes.
Item {
    id: scene
    width: 1000
    height: 760

    WarningWatch { id: warnings }

    Item {
        id: container
        anchors.fill: parent
        CreateRoom { id: createRoom }
        EditRoom { id: editRoom }
        CreateConvo { id: createConvo }
        EditConvo { id: editConvo }
        ContactsList { id: contactList }
    }

    SignalSpy { id: roomSpy; target: tovraWindow; signalName: "createRoomAccepted" }
    SignalSpy { id: editRoomSpy; target: tovraWindow; signalName: "editSecureRoom" }
    SignalSpy { id: oneToOneSpy; target: tovraWindow; signalName: "create1To1Accepted" }
    SignalSpy { id: groupSpy; target: tovraWindow; signalName: "createConvoAccepted" }
    SignalSpy { id: editGroupSpy; target: tovraWindow; signalName: "editGroupConvo" }

    TestCase {
        id: test
        name: "EditorDrawers"
        when: windowShown

        readonly property var drawers: [createRoom, editRoom, createConvo, editConvo, contactList]

        function initTestCase() {
            verify(People.ready, People.errorText);
            tovraDashboardData.myUserId = People.myUserId;
            for (var i = 0; i < drawers.length; ++i)
                editorOf(drawers[i]).userDirectoryModel.sourceModel = People.directoryModel;
            warnings.start();
        }

        function cleanupTestCase() { warnings.stop(); }

        function init() {
            verify(People.reset(), People.errorText);
            environmentMgr.maxMessageTTL = 518400;
            environmentMgr.maxMessageBOR = 0;
            tovraDashboardData.isServerConnected = true;
        }

        function cleanup() {
            for (var i = 0; i < drawers.length; ++i) {
                drawers[i].visible = false;
                drawers[i].x = -365;
                editorOf(drawers[i]).reset();
            }
            convoActivator.reset();
            convoActivator.isSecureRoom = false;
            convoActivator.isConvoRoom = false;
            convoActivator.convoTitle = "";
            convoActivator.convoPurpose = "";
            tovraWindow.resetHeaderRecords();
            var spies = [roomSpy, editRoomSpy, oneToOneSpy, groupSpy, editGroupSpy];
            for (var s = 0; s < spies.length; ++s)
                spies[s].clear();
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        // ---- helpers ------------------------------------------------------------------------

        function argsOf(spy) { return Array.prototype.slice.call(spy.signalArguments[0]); }

        function editorOf(drawer) { return findChild(drawer, "editor"); }

        function open(drawer) {
            drawer.openDrawer();
            tryCompare(drawer, "x", 0);
            return editorOf(drawer);
        }

        function close(drawer) {
            drawer.closeDrawer();
            tryCompare(drawer, "visible", false);
        }

        function pick(editor, userName) {
            findChild(editor, "searchableContactList").contactSelected(userName, People.hashOf(userName), false);
        }

        function confirm(editor) { mouseClick(findChild(findChild(editor, "actionBar"), "continueButton")); }

        function typeName(editor, text) {
            var field = findChild(editor, "roomNameLineEdit");
            field.forceActiveFocus();
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i));
        }

        function sorted(joined) {
            var s = String(joined);
            return s === "" ? [] : s.split(",").sort();
        }

        function ids(userNames) {
            return userNames.map(function (n) { return People.hashOf(n); }).sort();
        }

        function openConvo(room, seed, members, masters) {
            var id = EditorConvos.make(room, seed, "Team " + seed, members, masters);
            verify(id !== "", "conversation " + seed + " made");
            convoActivator.isSecureRoom = room;
            convoActivator.isConvoRoom = !room;
            convoActivator.convoTitle = "Team " + seed;
            convoActivator.convoPurpose = "About " + seed;
            convoActivator.openConvo(id, "synced", 86400, 60);
            return id;
        }

        // ---- opening and closing ------------------------------------------------------------

        function test_titlesAndModes_data() {
            return [
                { tag: "createRoom", drawer: createRoom, title: "New Room", room: true, edit: false, button: "CREATE" },
                { tag: "editRoom", drawer: editRoom, title: "Manage Room", room: true, edit: true, button: "SAVE" },
                { tag: "createConvo", drawer: createConvo, title: "New Conversation", room: false, edit: false, button: "CREATE" },
                { tag: "editConvo", drawer: editConvo, title: "Add Members", room: false, edit: true, button: "SAVE" },
                { tag: "contactList", drawer: contactList, title: "Contacts", room: false, edit: false, button: "CREATE" }
            ];
        }

        // Each drawer opens its editor cleared and focused, and clears it again once it closed.
        function test_titlesAndModes(data) {
            var editor = editorOf(data.drawer);
            compare(editor.title, data.title);
            compare(editor.isSecureRoom, data.room);
            compare(editor.editMode, data.edit);
            compare(editor.callInviteMode, false);
            compare(findChild(editor, "actionBar").continueText, data.button);

            editor.roomPurpose = "left over";
            editor.dirty = true;
            open(data.drawer);
            compare(editor.roomPurpose, "");
            verify(!editor.dirty);
            // A new room starts at its name; with no conversation open, the managed room's fields
            // wait for it and take no focus.
            if (!data.edit || !data.room) {
                var field = data.room ? "roomNameLineEdit" : "filterQuery";
                verify(findChild(editor, field).activeFocus, field + " takes the focus");
            }
            pick(editor, "anna");
            close(data.drawer);
            compare(editor.convoMembersModel.count, 0);
            verify(!editor.dirty);
        }

        // ---- CreateRoom, EditRoom -------------------------------------------------------------

        function test_createRoom() {
            var editor = open(createRoom);
            typeName(editor, " dev team ");
            editor.roomPurpose = "builds";
            pick(editor, "anna");
            pick(editor, "bruno");
            editor.convoMembersModel.toggleMasterOfRoom(People.hashOf("anna"));
            confirm(editor);
            compare(roomSpy.count, 1);
            var args = roomSpy.signalArguments[0];
            compare(sorted(args[0]), ids(["anna", "bruno"]));
            compare(sorted(args[1]), ids(["anna"]));
            compare(args[2], 518400);
            compare(args[3], "dev team");
            compare(args[4], "builds");
            compare(args[5], 0);
            tryCompare(createRoom, "visible", false);
            compare(editor.roomName, "", "reset once closed");
        }

        function test_createRoomOffline() {
            var editor = open(createRoom);
            typeName(editor, "team");
            tovraDashboardData.isServerConnected = false;
            confirm(editor);
            compare(roomSpy.count, 0);
            compare(tovraWindow.connectionErrors, 1);
            verify(createRoom.visible);
        }

        function test_editRoom_data() {
            return [
                { tag: "members changed", change: true },
                { tag: "only the name changed", change: false }
            ];
        }

        // The notification choice goes first; the membership flag is set by any addition or
        // removal, and the lists are empty without one.
        function test_editRoom(data) {
            var id = openConvo(true, "room-", ["anna", "bruno"], ["anna", "@self"]);
            var editor = open(editRoom);
            compare(editor.vgroupId, id);
            compare(editor.roomName, "Team room-");
            if (data.change) {
                pick(editor, "dmitri");
                pick(editor, "bruno");
                editor.convoMembersModel.toggleMasterOfRoom(People.hashOf("anna"));
            } else {
                typeName(editor, "x");
            }
            confirm(editor);
            compare(tovraWindow.rootCalls.length, 2);
            compare(tovraWindow.rootCalls[0], "setConvoNotification|" + id + "|false");
            compare(tovraWindow.rootCalls[1].split("|")[0], "editSecureRoom");
            compare(editRoomSpy.count, 1);
            var args = editRoomSpy.signalArguments[0];
            compare(args[0], id);
            compare(args[1], data.change);
            compare(sorted(args[2]), data.change ? ids(["dmitri"]) : []);
            compare(sorted(args[3]), data.change ? ids(["bruno"]) : []);
            compare(args[4], 86400);
            compare(args[5], data.change ? "Team room-" : "Team room-x");
            compare(args[6], "About room-");
            compare(sorted(args[7]), data.change ? [] : ids(["anna"]));
            compare(args[8], 60);
            compare(args[9], false);
            tryCompare(editRoom, "visible", false);
        }

        // ---- CreateConvo, ContactsList --------------------------------------------------------

        function test_createConversation_data() {
            return [
                { tag: "createConvo, one person", drawer: createConvo, people: ["anna"] },
                { tag: "createConvo, a group", drawer: createConvo, people: ["anna", "dmitri", "jonas"] },
                { tag: "contactList, one person", drawer: contactList, people: ["jonas"] },
                { tag: "contactList, a group", drawer: contactList, people: ["jonas", "anna"] }
            ];
        }

        // One person: a one-to-one by user name; more: a group by ids in the order chosen. The
        // drawer waits for the outcome and sends nothing more meanwhile.
        function test_createConversation(data) {
            var editor = open(data.drawer);
            for (var i = 0; i < data.people.length; ++i)
                pick(editor, data.people[i]);
            confirm(editor);
            confirm(editor);
            var oneToOne = data.people.length === 1;
            compare(oneToOneSpy.count, oneToOne ? 1 : 0);
            compare(groupSpy.count, oneToOne ? 0 : 1, "a second CREATE before the outcome sends nothing");
            if (oneToOne)
                compare(argsOf(oneToOneSpy), [data.people[0], 518400, 0]);
            else
                compare(argsOf(groupSpy), [data.people.map(function (n) { return People.hashOf(n); }).join(","),
                                           518400, 0]);
            verify(data.drawer.createStarted);

            data.drawer.createFailed();
            verify(!data.drawer.createStarted);
            verify(data.drawer.visible, "a failure leaves the drawer open");
            compare(editor.convoMembersModel.count, data.people.length, "with the editor as it was");
            confirm(editor);
            compare(oneToOneSpy.count + groupSpy.count, 2, "and CREATE may be pressed again");

            data.drawer.createSucceeded();
            verify(!data.drawer.createStarted);
            tryCompare(data.drawer, "visible", false);
        }

        function test_reopeningClearsTheGuard_data() {
            return [
                { tag: "createConvo", drawer: createConvo, guard: "createStarted" },
                { tag: "contactList", drawer: contactList, guard: "createStarted" },
                { tag: "editConvo", drawer: editConvo, guard: "editStarted" }
            ];
        }

        function test_reopeningClearsTheGuard(data) {
            if (data.drawer === editConvo)
                openConvo(false, "grp-", ["anna"], []);
            var editor = open(data.drawer);
            pick(editor, "bruno");
            confirm(editor);
            verify(data.drawer[data.guard]);
            close(data.drawer);
            verify(data.drawer[data.guard], "closing by other means keeps the guard");
            open(data.drawer);
            verify(!data.drawer[data.guard]);
        }

        // ---- EditConvo ----------------------------------------------------------------------

        function test_editConvo_data() {
            return [
                { tag: "a member added", add: true },
                { tag: "only the notification changed", add: false }
            ];
        }

        // The options go out on every SAVE, then the member list with the added ids.
        function test_editConvo(data) {
            var id = openConvo(false, "grp-", ["anna", "bruno"], []);
            var editor = open(editConvo);
            if (data.add)
                pick(editor, "dmitri");
            else
                findChild(findChild(editor, "notifyMeButton"), "notifyPopUp").notifyMeEdited(false);
            confirm(editor);
            confirm(editor);
            var expectedMembers = data.add ? ["anna", "bruno", "dmitri"] : ["anna", "bruno"];
            compare(tovraWindow.rootCalls.slice(0, 3), ["changeBOR|" + id + "|60", "changeTTL|" + id + "|86400",
                                                        "setConvoNotification|" + id + "|false"]);
            compare(tovraWindow.rootCalls.length, 4, "a second SAVE before the outcome sends nothing");
            compare(editGroupSpy.count, 1);
            var args = editGroupSpy.signalArguments[0];
            compare(args[0], id);
            compare(String(args[1]).split(","), expectedMembers.map(function (n) { return People.hashOf(n); }));
            compare(args[2], data.add);
            compare(args[3], data.add ? People.hashOf("dmitri") : "");

            editConvo.editFailed();
            verify(!editConvo.editStarted);
            verify(editConvo.visible);
            editConvo.editSucceeded();
            tryCompare(editConvo, "visible", false);
        }
    }
}
