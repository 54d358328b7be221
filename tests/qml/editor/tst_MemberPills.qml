import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import com.tovra.models 1.0
import "qrc:/editor"

// The member pills over the program's member model of an edited conversation, on the people
// fixture: widths, the crown and its pointer states, pressing the crown and the close mark with
// the host's handling as the editor does it, and the marks the picker rows show for members.
Item {
    id: scene
    width: 700
    height: 400

    property bool handleToggles: true

    ConvoMembersEditHelperModel { id: members }

    DirectoryModelWithMembershipInfo {
        id: marked
        sourceModel: People.directoryModel
        associatedModel: members
    }

    Flow {
        id: flow
        width: 680
        spacing: 6

        Repeater {
            id: pills
            model: members
            delegate: ConvoMembersListItem {
                objectName: "pill_" + userName
                isSecureRoom: scene.secureRoom
                canCancel: scene.canCancel
                onMasterToggled: {
                    if (scene.handleToggles)
                        members.toggleMasterOfRoom(hash);
                }
                onMemberCanceled: members.removeMember(hash)
            }
        }
    }

    property bool secureRoom: true
    property bool canCancel: true

    ContactsListView {
        id: list
        y: 100
        width: 500
        sourceModel: marked
        selectable: true
        onContactSelected: {
            if (members.contains(hashKey))
                members.removeMember(hashKey);
            else
                members.addMember(userName, hashKey, isServerContact);
        }
    }

    WarningWatch { id: warnings }

    SignalSpy { id: toggles; signalName: "masterToggled" }
    SignalSpy { id: cancels; signalName: "memberCanceled" }

    TestCase {
        id: test
        name: "MemberPills"
        when: windowShown

        function initTestCase() {
            verify(People.ready, People.errorText);
            tovraDashboardData.myUserId = People.myUserId;
            warnings.start();
        }

        function cleanupTestCase() { warnings.stop(); }

        function init() {
            verify(People.reset(), People.errorText);
            members.reset();
            scene.secureRoom = true;
            scene.canCancel = true;
            scene.handleToggles = true;
            toggles.clear();
            cancels.clear();
        }

        function cleanup() {
            members.reset();
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function add(name) {
            members.addMember(name, People.hashOf(name), false);
        }

        function pill(name) {
            var found = null;
            tryVerify(function () {
                found = findChild(flow, "pill_" + name);
                return found !== null;
            }, TimeScale.scaledMs(5000), "pill of " + name);
            return found;
        }

        function part(item, name) {
            var found = findChild(item, name);
            verify(found !== null, "no " + name);
            return found;
        }

        function test_widths_data() {
            return [
                { tag: "room, removable", room: true, cancel: true, extra: 24 + 21 },
                { tag: "room, not removable", room: true, cancel: false, extra: 24 },
                { tag: "group, removable", room: false, cancel: true, extra: 21 },
                { tag: "group, not removable", room: false, cancel: false, extra: 0 },
            ];
        }

        function test_widths(data) {
            scene.secureRoom = data.room;
            scene.canCancel = data.cancel;
            add("anna");
            var p = pill("anna");
            var text = part(p, "text");
            compare(text.text, "Anna Berg");
            compare(p.width, 17 + text.width + data.extra);
            compare(p.height, 26);
            compare(part(p, "masterIcon").visible, data.room);
            compare(part(p, "cancelMember").visible, data.cancel);
        }

        function test_longNameElided() {
            verify(People.setNames("anna", "Annabella-Maximiliana-Konstantina", "von Berg-Hohenstein"));
            add("anna");
            var text = part(pill("anna"), "text");
            compare(text.width, 170);
            verify(text.truncated);
        }

        function test_crownPress_data() {
            return [
                { tag: "host makes the member moderator: stays orange", handle: true, source: "ic_crown_orange.svg", master: true },
                { tag: "host changes nothing: grey at once", handle: false, source: "ic_crown_grey.svg", master: false },
            ];
        }

        function test_crownPress(data) {
            scene.handleToggles = data.handle;
            add("bruno");
            var p = pill("bruno");
            toggles.target = p;
            var crown = part(p, "masterIcon");
            verify(String(crown.source).endsWith("ic_crown_grey.svg"));
            mouseMove(crown, crown.width / 2, crown.height / 2);
            tryVerify(function () { return String(crown.source).endsWith("ic_crown_orange.svg"); });
            mousePress(crown, crown.width / 2, crown.height / 2);
            compare(toggles.count, 1);
            compare(toggles.signalArguments[0][0], "bruno");
            compare(toggles.signalArguments[0][1], People.hashOf("bruno"));
            verify(String(crown.source).endsWith(data.source), String(crown.source));
            mouseRelease(crown, crown.width / 2, crown.height / 2);
            compare(members.getMasterHashs(), data.master ? People.hashOf("bruno") : "");
            mouseMove(scene, 690, 390);
        }

        function test_crownOfAGroupIsHiddenAndInert() {
            scene.secureRoom = false;
            add("bruno");
            var p = pill("bruno");
            toggles.target = p;
            var crown = part(p, "masterIcon");
            compare(crown.visible, false);
            compare(toggles.count, 0);
        }

        function test_closeMarkRemoves() {
            add("anna");
            add("bruno");
            var p = pill("anna");
            cancels.target = p;
            var mark = part(p, "cancelMember");
            mouseMove(mark, 8, 8);
            tryVerify(function () { return String(mark.source).endsWith("ic_close_pill_orange.svg"); });
            mousePress(mark, 8, 8);
            compare(cancels.count, 1);
            compare(cancels.signalArguments[0][1], People.hashOf("anna"));
            tryCompare(members, "count", 1);
            compare(findChild(flow, "pill_anna"), null);
            mouseMove(scene, 690, 390);
        }

        function test_pickerRowsMarkMembers() {
            // A pick on the picker adds the member; its row shows the check mark; a second pick
            // removes it again.
            list.lvMembers.forceLayout();
            var row = null;
            tryVerify(function () {
                list.lvMembers.forceLayout();
                for (var i = 0; i < list.lvMembers.count; ++i) {
                    var item = list.lvMembers.itemAtIndex(i);
                    if (item && item.currentEmail === "jonas")
                        row = item;
                }
                return row !== null;
            });
            var mark = part(row, "addUserButton");
            verify(String(mark.source).endsWith("ic_add_user.svg"));
            mouseClick(row, row.width - 100, row.height / 2);
            tryCompare(members, "count", 1);
            tryVerify(function () { return String(mark.source).endsWith("ic_checkmark.svg"); });
            verify(pill("jonas") !== null);
            mouseClick(row, row.width - 100, row.height / 2);
            tryCompare(members, "count", 0);
            tryVerify(function () { return String(mark.source).endsWith("ic_add_user.svg"); });
        }
    }
}
