import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import com.tovra.models 1.0
import "qrc:/editor"

// The conversation editor over the program's member and directory models on the people fixture:
// participant limits, Continue, the expiry rule, the discard boxes, edit mode following the
// active conversation, choosing a chosen person again, and the search field.
Item {
    id: scene
    width: 1000
    height: 760

    WarningWatch { id: warnings }

    Item {
        id: host
        anchors.fill: parent
        property int closes: 0
        function closeDrawer() { closes += 1; }

        ConvoEditor { id: editor; anchors.fill: parent }
    }

    SignalSpy { id: continueSpy; target: editor; signalName: "continueClicked" }

    TestCase {
        id: test
        name: "ConvoEditor"
        when: windowShown

        readonly property var list: findChild(editor, "searchableContactList")
        readonly property var filter: findChild(editor, "filterQuery")
        readonly property var roomField: findChild(editor, "roomNameLineEdit")
        readonly property var purposeField: findChild(editor, "roomPurposeLineEdit")
        readonly property var actionBar: findChild(editor, "actionBar")
        readonly property var ttlButton: findChild(editor, "ttlButton")
        readonly property var borButton: findChild(editor, "borButton")
        readonly property var notifyButton: findChild(editor, "notifyMeButton")

        function initTestCase() {
            verify(People.ready, People.errorText);
            tovraDashboardData.myUserId = People.myUserId;
            editor.userDirectoryModel.sourceModel = People.directoryModel;
            warnings.start();
        }

        function cleanupTestCase() { warnings.stop(); }

        function init() {
            verify(People.reset(), People.errorText);
            environmentMgr.groupConvoSupported = true;
            environmentMgr.useDirectorySearch = false;
            environmentMgr.maxMessageTTL = 518400;
            environmentMgr.maxMessageBOR = 0;
            tovraDashboardData.isServerConnected = true;
            setMode(false, false, false);
        }

        function cleanup() {
            ttlButton.popupVisible = false;
            borButton.popupVisible = false;
            notifyButton.popupVisible = false;
            editor.editMode = false;
            // No row may outlive the store the next reset replaces.
            editor.reset();
            convoActivator.reset();
            convoActivator.isSecureRoom = false;
            convoActivator.isConvoRoom = false;
            convoActivator.convoIsMaster = false;
            convoActivator.convoTitle = "";
            convoActivator.convoPurpose = "";
            convoActivator.convoNotifyMe = false;
            tovraWindow.resetHeaderRecords();
            usernameValidatorHelper.clear();
            host.closes = 0;
            continueSpy.clear();
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        // ---- helpers ------------------------------------------------------------------------

        function setMode(room, edit, invite) {
            editor.isSecureRoom = room;
            editor.editMode = edit;
            editor.callInviteMode = invite;
            editor.init();
        }

        // A room or group on the store made the active conversation, as the controller opens it.
        function openConvo(room, seed, members, masters, state) {
            var id = EditorConvos.make(room, seed, "Team " + seed, members, masters || []);
            verify(id !== "", "conversation " + seed + " made");
            convoActivator.isSecureRoom = room;
            convoActivator.isConvoRoom = !room;
            convoActivator.convoTitle = "Team " + seed;
            convoActivator.convoPurpose = "About " + seed;
            convoActivator.openConvo(id, state === undefined ? "synced" : state, 86400, 60);
            return id;
        }

        function names(hashes) {
            var s = String(hashes);
            return s === "" ? [] : s.split(",").sort();
        }

        function hashesOf(userNames) {
            return userNames.map(function (n) { return People.hashOf(n); }).sort();
        }

        function members() { return names(editor.convoMembersModel.getUserHashs()); }

        function pick(userName) {
            list.contactSelected(userName, People.hashOf(userName), false);
        }

        function typeInto(field, text) {
            field.forceActiveFocus();
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i));
        }

        function confirm() { mouseClick(findChild(actionBar, "continueButton")); }

        function lastBox() { return tovraWindow.messageBoxes[tovraWindow.messageBoxes.length - 1]; }

        function contacts(prefix, count) {
            compare(People.addContacts(count, prefix), count);
            var made = [];
            for (var i = 1; i <= count; ++i)
                made.push(prefix + ("000" + i).slice(-4));
            return made;
        }

        // ---- participant limit ------------------------------------------------------------------

        // The limit counts the people besides the signed-in user, whose own row an edited
        // conversation carries: the last place is refused with the limit in one plain text.
        function test_limit_data() {
            return [
                { tag: "new room", room: true, edit: false, groups: true, loaded: [], max: 50 },
                { tag: "new group", room: false, edit: false, groups: true, loaded: [], max: 10 },
                { tag: "new conversation, no groups", room: false, edit: false, groups: false, loaded: [], max: 2 },
                { tag: "managed room", room: true, edit: true, groups: true, loaded: ["anna", "bruno"], max: 50 },
                { tag: "group with members", room: false, edit: true, groups: true, loaded: ["anna", "bruno"], max: 10 }
            ];
        }

        function test_limit(data) {
            environmentMgr.groupConvoSupported = data.groups;
            var people = contacts("user", data.max);
            setMode(data.room, data.edit, false);
            if (data.edit) {
                openConvo(data.room, data.room ? "room-" : "grp-", data.loaded, []);
                editor.init();
                compare(editor.convoMembersModel.count, data.loaded.length + 1, "the signed-in user's row loaded");
            }
            var room = data.max - 1 - data.loaded.length;
            for (var i = 0; i < room; ++i)
                pick(people[i]);
            compare(members().length, data.max - 1);
            compare(tovraWindow.messageBoxes.length, 0);

            typeInto(filter, "user");
            pick(people[room]);
            compare(members().length, data.max - 1, "the list stays as it was");
            compare(filter.text, "", "the search field is emptied all the same");
            verify(editor.dirty);
            compare(tovraWindow.messageBoxes.length, 1);
            var box = lastBox();
            compare(box.kind, "message");
            compare(box.title, "Participant limit reached");
            compare(box.msg, "At this time, conversations are limited to " + data.max + " participants.\n"
                    + "Please return to the edit screen and reduce the number of members to " + data.max
                    + " or less.");
            compare(box.buttons, undefined, "one OK button");
            compare(box.callback, undefined);
        }

        // ---- Continue -----------------------------------------------------------------------

        function test_newRoomNeedsAName() {
            setMode(true, false, false);
            compare(actionBar.continueText, "CREATE");
            verify(!actionBar.continueEnabled);
            typeInto(roomField, "   ");
            verify(editor.dirty);
            verify(!actionBar.continueEnabled, "blanks are no name");
            typeInto(roomField, "team  ");
            verify(actionBar.continueEnabled, "a name and no members will do");
            confirm();
            compare(continueSpy.count, 1);
            compare(editor.roomName, "team", "the field holds the trimmed name");
        }

        function test_conversationNeedsAPerson() {
            setMode(false, false, false);
            verify(!actionBar.continueEnabled);
            pick("anna");
            verify(actionBar.continueEnabled);
            pick("anna");
            verify(!actionBar.continueEnabled, "taken out again");
            verify(editor.dirty);
        }

        function test_editSaveWaitsForAChange() {
            setMode(false, true, false);
            openConvo(false, "grp-", ["anna"], []);
            editor.init();
            compare(actionBar.continueText, "SAVE");
            verify(!editor.dirty, "loading is no change");
            verify(!actionBar.continueEnabled);
            findChild(notifyButton, "notifyPopUp").notifyMeEdited(true);
            verify(actionBar.continueEnabled);
        }

        function test_offlineContinueSendsNothing() {
            setMode(true, false, false);
            typeInto(roomField, " team ");
            tovraDashboardData.isServerConnected = false;
            confirm();
            compare(continueSpy.count, 0);
            compare(tovraWindow.connectionErrors, 1);
            compare(editor.roomName, " team ", "fields stay as they are");
            verify(editor.dirty);
        }

        function test_callInvite() {
            setMode(false, false, true);
            compare(actionBar.continueText, "INVITE");
            compare(findChild(editor, "searchCaption").text, "Invite to Call");
            verify(!findChild(editor, "backButton").visible);
            verify(!findChild(editor, "toolsRow").visible);
            verify(!findChild(editor, "inviteRow").visible);
            verify(!findChild(editor, "roomNameAndDescContainer").visible);
            pick("anna");
            verify(actionBar.continueEnabled);
            confirm();
            compare(continueSpy.count, 1);
        }

        // ---- options ------------------------------------------------------------------------

        function chooseExpiry(seconds) {
            mouseClick(ttlButton);
            var menu = findChild(ttlButton, "ttlPopUp");
            tryCompare(menu, "visible", true);
            var index = -1;
            for (var i = 0; i < menu.comboItems.length; ++i) {
                if (menu.comboItems[i][1] === seconds)
                    index = i;
            }
            verify(index >= 0, "expiry " + seconds + " offered");
            wait(0);
            var row = findChild(menu.popupItem, "row" + index);
            verify(row !== null);
            mouseClick(row);
            tryCompare(menu, "visible", false);
        }

        // A burn-on-read time never outlasts the expiry; a longer expiry leaves it alone.
        function test_expiryLowersBurnOnRead() {
            setMode(false, false, false);
            compare(editor.ttl, 518400, "a new conversation starts at the network's longest expiry");
            editor.bor = 86400;
            chooseExpiry(43200);
            compare(editor.ttl, 43200);
            compare(editor.bor, 43200);
            verify(editor.dirty);
            chooseExpiry(345600);
            compare(editor.ttl, 345600);
            compare(editor.bor, 43200);
        }

        function test_openMenuStopsTheOtherButtons() {
            setMode(false, false, false);
            mouseClick(ttlButton);
            tryCompare(ttlButton, "popupVisible", true);
            verify(!ttlButton.mouseEnabled);
            verify(!borButton.mouseEnabled);
            verify(!notifyButton.mouseEnabled);
            ttlButton.popupVisible = false;
            verify(ttlButton.mouseEnabled);
            verify(borButton.mouseEnabled);
            verify(notifyButton.mouseEnabled);
        }

        // Creating starts from the network's values and ignores the conversation behind the
        // drawer; editing loads that conversation and follows its changes.
        function test_optionsFollowOnlyTheEditedConversation() {
            environmentMgr.maxMessageBOR = 300;
            setMode(false, false, false);
            compare(editor.ttl, 518400);
            compare(editor.bor, 300);
            compare(editor.notifyMe, false);
            convoActivator.openConvo("other-convo", "synced", 21600, 20);
            compare(editor.ttl, 518400);
            compare(editor.bor, 300);

            setMode(true, true, false);
            convoActivator.convoNotifyMe = true;
            openConvo(true, "room-", ["anna"], ["@self"]);
            editor.init();
            compare(editor.vgroupId, convoActivator.vgroupID);
            compare(editor.roomName, "Team room-");
            compare(editor.roomPurpose, "About room-");
            compare(editor.ttl, 86400);
            compare(editor.bor, 60);
            compare(editor.notifyMe, true);
            verify(!editor.dirty);
            convoActivator.convoTTL = 172800;
            compare(editor.ttl, 172800);
        }

        function test_unsyncedConversationKeepsItsName() {
            setMode(true, true, false);
            openConvo(true, "room-", ["anna"], [], "notsynced");
            editor.init();
            verify(!roomField.enabled);
            verify(!purposeField.enabled);
            pick("bruno");
            compare(members(), hashesOf(["anna", "bruno"]), "members stay editable");
            setMode(true, false, false);
            verify(roomField.enabled, "a new room has nothing to wait for");
        }

        // ---- closing ------------------------------------------------------------------------

        function test_discardBox_data() {
            return [
                { tag: "managed room", room: true, edit: true, msg: "Do you want to discard the changes or continue editing?",
                  title: "DISCARD UPDATES" },
                { tag: "group", room: false, edit: true, msg: "Do you want to discard the changes or continue editing?",
                  title: "DISCARD UPDATES" },
                { tag: "new room", room: true, edit: false, msg: "Discard this room or continue editing?",
                  title: "DISCARD ROOM" },
                { tag: "new conversation", room: false, edit: false, msg: "Do you want to discard the changes?",
                  title: "DISCARD CONVERSATION" }
            ];
        }

        // Back arrow and CANCEL ask alike; CONTINUE keeps the changes, DISCARD closes.
        function test_discardBox(data) {
            setMode(data.room, data.edit, false);
            if (data.edit) {
                openConvo(data.room, data.room ? "room-" : "grp-", ["anna"], []);
                editor.init();
            }
            mouseClick(findChild(actionBar, "cancelButton"));
            compare(host.closes, 1, "nothing changed: closes at once");
            compare(tovraWindow.messageBoxes.length, 0);

            pick("dmitri");
            mouseClick(findChild(editor, "backButton"));
            mouseClick(findChild(actionBar, "cancelButton"));
            compare(tovraWindow.messageBoxes.length, 2);
            var box = lastBox();
            compare(box.kind, "new");
            compare(box.msg, data.msg);
            compare(box.title, data.title);
            compare(box.buttons, ["CONTINUE", "DISCARD"]);
            compare(box.primaryIndex, 1);
            compare(box.ttMaxWidth, undefined);
            compare(box.mtMaxWidth, undefined);
            compare(host.closes, 1);

            tovraWindow.answerBox(0);
            compare(host.closes, 1);
            verify(editor.dirty);
            verify(members().indexOf(People.hashOf("dmitri")) >= 0, "CONTINUE keeps the changes");
            tovraWindow.answerBox(1);
            compare(host.closes, 2);
        }

        function test_callInviteNeverAsks() {
            setMode(false, false, true);
            pick("anna");
            editor.tryClose();
            compare(host.closes, 1);
            compare(tovraWindow.messageBoxes.length, 0);
        }

        // ---- following the active conversation -----------------------------------------------

        function test_editFollowsTheActiveConversation() {
            setMode(false, true, false);
            openConvo(false, "grp-", ["anna"], []);
            editor.init();
            pick("dmitri");
            verify(editor.dirty);

            var other = openConvo(false, "grq-", ["bruno", "carla"], []);
            compare(editor.vgroupId, other, "another conversation reloads the editor");
            compare(members(), hashesOf(["bruno", "carla"]));
            verify(!editor.dirty, "unsaved changes are dropped");
            compare(host.closes, 0);

            convoActivator.convoIsMaster = true;
            compare(host.closes, 1, "a change of the moderator role closes");

            convoActivator.activateLandingPage();
            compare(host.closes, 2, "no conversation left closes");
        }

        function test_createIgnoresTheActiveConversation() {
            setMode(true, false, false);
            typeInto(roomField, "team");
            openConvo(false, "grp-", ["anna"], []);
            convoActivator.convoIsMaster = true;
            convoActivator.activateLandingPage();
            compare(host.closes, 0);
            compare(editor.roomName, "team");
            compare(editor.vgroupId, "");
        }

        function test_hiddenEditorIgnoresTheActiveConversation() {
            setMode(false, true, false);
            openConvo(false, "grp-", ["anna"], []);
            editor.init();
            editor.visible = false;
            convoActivator.activateLandingPage();
            editor.visible = true;
            compare(host.closes, 0);
        }

        function test_visibilityReloads() {
            setMode(false, false, false);
            pick("anna");
            editor.visible = false;
            compare(members(), []);
            verify(!editor.dirty);
            pick("anna");
            editor.visible = true;
            compare(members(), []);
        }

        // ---- choosing a chosen person again ---------------------------------------------------

        function test_choosingAgain_data() {
            return [
                { tag: "new conversation", room: false, edit: false, loaded: [], picks: ["anna", "anna"],
                  members: [], added: [], removed: [], dirty: true },
                { tag: "managed room: a member goes", room: true, edit: true, loaded: ["anna", "bruno"], picks: ["anna"],
                  members: ["bruno"], added: [], removed: ["anna"], dirty: true },
                { tag: "group: a member it had stays", room: false, edit: true, loaded: ["anna", "bruno"], picks: ["anna"],
                  members: ["anna", "bruno"], added: [], removed: [], dirty: false },
                { tag: "group: one added now goes again", room: false, edit: true, loaded: ["anna"],
                  picks: ["dmitri", "dmitri"], members: ["anna"], added: [], removed: [], dirty: true }
            ];
        }

        function test_choosingAgain(data) {
            setMode(data.room, data.edit, false);
            if (data.edit) {
                openConvo(data.room, data.room ? "room-" : "grp-", data.loaded, []);
                editor.init();
            }
            for (var i = 0; i < data.picks.length; ++i) {
                typeInto(filter, "a");
                pick(data.picks[i]);
                compare(filter.text, "", "every choice empties the search field");
            }
            var model = editor.convoMembersModel;
            compare(members(), hashesOf(data.members));
            compare(names(model.getAddedUserHashs()), hashesOf(data.added));
            compare(names(model.getRemovedUserHashs()), hashesOf(data.removed));
            compare(editor.dirty, data.dirty);
        }

        // ---- member pills -------------------------------------------------------------------

        function test_memberPills() {
            setMode(true, false, false);
            pick("anna");
            pick("bruno");
            var pills = findChild(editor, "membersRepeater");
            compare(pills.count, 2);
            var anna = pills.itemAt(0);
            anna.masterToggled(anna.userName, anna.hashKey);
            compare(names(editor.convoMembersModel.getMasterHashs()), hashesOf(["anna"]));
            anna.memberCanceled(anna.userName, anna.hashKey);
            compare(members(), hashesOf(["bruno"]));

            setMode(false, true, false);
            openConvo(false, "grp-", ["anna"], []);
            editor.init();
            var member = pills.itemAt(0);
            verify(!member.canCancel, "a group keeps its members");
            member.memberCanceled(member.userName, member.hashKey);
            member.masterToggled(member.userName, member.hashKey);
            compare(members(), hashesOf(["anna"]));
            compare(editor.convoMembersModel.getMasterHashs(), "");
            verify(!editor.dirty);
        }

        function test_memberAreaGrowsThenScrolls() {
            setMode(true, false, false);
            var area = findChild(editor, "convoMembersContainer");
            var empty = area.height;
            compare(empty, 28, "the flow's paddings");
            var people = contacts("user", 30);
            for (var i = 0; i < 30; ++i)
                pick(people[i]);
            // The flow lays its pills out on the next frame.
            tryCompare(area, "height", 126);
            verify(findChild(editor, "membersFlow").implicitHeight > 126);
            compare(findChild(editor, "greyBox").height, 78 + 81 + 126);
        }

        // ---- search field -------------------------------------------------------------------

        function test_searchField() {
            setMode(false, false, false);
            var clear = findChild(editor, "clearSearchIcon");
            verify(!clear.visible);
            list.noSearchResults = true;
            typeInto(filter, "jo");
            verify(clear.visible);
            compare(list.noSearchResults, false);
            compare(list.filterQueryText, "jo");
            compare(usernameValidatorHelper.searched, [], "no directory search on this network");
            mouseClick(clear);
            compare(filter.text, "");
            verify(!clear.visible);

            environmentMgr.useDirectorySearch = true;
            typeInto(filter, "jon");
            filter.text = "";
            compare(usernameValidatorHelper.searched, ["j", "jo", "jon", ""]);
        }

        // Return on the one row whose user name was typed chooses it.
        function test_returnChoosesTheOneMatch() {
            setMode(false, false, false);
            typeInto(filter, "jonas");
            tryVerify(function () { return list.contactsCount() === 1; });
            keyClick(Qt.Key_Return);
            compare(members(), hashesOf(["jonas"]));
            compare(filter.text, "");
            compare(usernameValidatorHelper.checked, []);
        }

        function test_focus_data() {
            return [
                { tag: "new room", room: true, edit: false, field: "roomNameLineEdit" },
                { tag: "managed room", room: true, edit: true, field: "filterQuery" },
                { tag: "conversation", room: false, edit: false, field: "filterQuery" }
            ];
        }

        function test_focus(data) {
            setMode(data.room, data.edit, false);
            if (data.edit) {
                openConvo(true, "room-", ["anna"], []);
                editor.init();
            }
            editor.setFocus();
            verify(findChild(editor, data.field).activeFocus);
        }

        function test_inviteLink() {
            setMode(false, true, false);
            tovraWindow.contactCalls = [];
            mouseClick(findChild(editor, "inviteRow"));
            compare(tovraWindow.contactCalls, ["showInvitePopup|INVITE SOMEONE BY EMAIL"]);
        }

        function test_limitsOfTheFields() {
            setMode(true, false, false);
            compare(roomField.maximumLength, 54);
            compare(purposeField.maximumLength, 140);
            verify(findChild(editor, "inviteRow").visible);
            compare(findChild(editor, "searchCaption").text, "Add People To Room");
            setMode(false, false, false);
            compare(findChild(editor, "searchCaption").text, "Add People To Conversation");
        }
    }
}
