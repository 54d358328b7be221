import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/editor"

// The user rows by themselves: the pick and block click rule, the marks at the right end, the
// text lines, the recents item and the member pill, and names shown as the literal text they are.
Item {
    id: top
    width: 600
    height: 400

    Component {
        id: rowComponent
        ContactListItem { }
    }

    Component {
        id: recentComponent
        HorizontalContactListItem { }
    }

    Component {
        id: pillComponent
        ConvoMembersListItem { }
    }

    // The main window's profile popup, recorded; the badge reaches the window by this id.
    QtObject {
        id: tovraWindow
        property QtObject contactSettings: QtObject {
            property var opened: []
            function open(userId) { opened = opened.concat([userId]); }
        }
    }

    ConnectionProbe { id: probe }

    WarningWatch { id: warnings }

    SignalSpy { id: clicks; signalName: "contactClicked" }

    TestCase {
        id: test
        name: "ContactRows"
        when: windowShown

        property var row: null

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            environmentMgr.requireTransitiveTrust = false;
            environmentMgr.verificationMode = 1;
            clicks.clear();
            tovraWindow.contactSettings.opened = [];
        }

        function cleanup() {
            if (row) {
                row.destroy();
                row = null;
            }
            environmentMgr.requireTransitiveTrust = false;
            environmentMgr.verificationMode = 1;
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function person(extra) {
            var p = {
                userName: "bob", hashKey: "hash-bob", isServerContact: false,
                displayName: "Bob Example", verificationStatus: "verified",
                isRoomMaster: false, isRoomParticipant: false, isBlocked: false
            };
            for (var k in extra)
                p[k] = extra[k];
            return p;
        }

        function makeRow(extra) {
            row = createTemporaryObject(rowComponent, top, person(extra));
            verify(row !== null);
            row.width = 500;
            clicks.target = row;
            return row;
        }

        function part(item, name) {
            var found = findChild(item, name);
            verify(found !== null, "no " + name);
            return found;
        }

        // Clicks the row away from its badge.
        function clickRow(r) {
            mouseClick(r, r.width - 150, r.height / 2);
        }

        // Required = transitive trust required and verification required.
        function test_clickRule_data() {
            return [
                { tag: "selectable verified, strict network", sel: true, blk: false, status: "verified", trust: true, mode: 0, emits: true },
                { tag: "selectable pending, strict network", sel: true, blk: false, status: "pending", trust: true, mode: 0, emits: false },
                { tag: "selectable unverified, strict network", sel: true, blk: false, status: "unverified", trust: true, mode: 0, emits: false },
                { tag: "selectable failed, strict network", sel: true, blk: false, status: "failed", trust: true, mode: 0, emits: false },
                { tag: "selectable not a local contact, strict network", sel: true, blk: false, status: "", trust: true, mode: 0, emits: false },
                { tag: "selectable verified-like text is not verified", sel: true, blk: false, status: "Verified", trust: true, mode: 0, emits: false },
                { tag: "selectable pending, verification optional", sel: true, blk: false, status: "pending", trust: true, mode: 1, emits: true },
                { tag: "selectable pending, verification none", sel: true, blk: false, status: "pending", trust: true, mode: 2, emits: true },
                { tag: "selectable pending, no transitive trust", sel: true, blk: false, status: "pending", trust: false, mode: 0, emits: true },
                { tag: "selectable verified, open network", sel: true, blk: false, status: "verified", trust: false, mode: 2, emits: true },
                { tag: "selectable and blockable follows the pick rule", sel: true, blk: true, status: "unverified", trust: true, mode: 0, emits: false },
                { tag: "selectable and blockable, open network", sel: true, blk: true, status: "unverified", trust: false, mode: 0, emits: true },
                { tag: "blockable unverified, strict network", sel: false, blk: true, status: "unverified", trust: true, mode: 0, emits: true },
                { tag: "blockable not a local contact", sel: false, blk: true, status: "", trust: true, mode: 0, emits: true },
                { tag: "neither, verified, open network", sel: false, blk: false, status: "verified", trust: false, mode: 2, emits: false },
                { tag: "neither, strict network", sel: false, blk: false, status: "pending", trust: true, mode: 0, emits: false },
            ];
        }

        function test_clickRule(data) {
            environmentMgr.requireTransitiveTrust = data.trust;
            environmentMgr.verificationMode = data.mode;
            var r = makeRow({ verificationStatus: data.status, isServerContact: true });
            r.selectable = data.sel;
            r.blockable = data.blk;
            clickRow(r);
            compare(clicks.count, data.emits ? 1 : 0);
            if (data.emits) {
                compare(clicks.signalArguments[0][0], "bob");
                compare(clicks.signalArguments[0][1], "hash-bob");
                compare(clicks.signalArguments[0][2], true);
            }
        }

        function test_rightButtonPicksNothing() {
            var r = makeRow({});
            r.selectable = true;
            mouseClick(r, r.width - 150, r.height / 2, Qt.RightButton);
            compare(clicks.count, 0);
        }

        function test_doubleClickPicksOnce() {
            var r = makeRow({});
            r.selectable = true;
            mouseDoubleClickSequence(r, r.width - 150, r.height / 2);
            compare(clicks.count, 1);
        }

        function test_badgeClickIsNoPick() {
            var r = makeRow({});
            r.selectable = true;
            var badge = part(r, "badge");
            mouseClick(badge, badge.width / 2, badge.height / 2);
            compare(clicks.count, 0);
            // The badge's own click: the user's profile.
            compare(tovraWindow.contactSettings.opened, ["bob"]);
        }

        function test_marks_data() {
            return [
                { tag: "read-only moderator", sel: false, blk: false, master: true, member: false, blocked: false,
                  crown: true, add: false, block: false, icons: 13 },
                { tag: "read-only member", sel: false, blk: false, master: false, member: false, blocked: false,
                  crown: false, add: false, block: false, icons: 0 },
                { tag: "pickable, not yet a member", sel: true, blk: false, master: true, member: false, blocked: false,
                  crown: false, add: true, block: false, icons: 13, addSource: "ic_add_user.svg" },
                { tag: "pickable member", sel: true, blk: false, master: false, member: true, blocked: false,
                  crown: false, add: true, block: false, icons: 13, addSource: "ic_checkmark.svg" },
                { tag: "blockable, blocked", sel: false, blk: true, master: true, member: false, blocked: true,
                  crown: true, add: false, block: true, icons: 37, blockSource: "ic-block-user-orange.svg" },
                { tag: "blockable, not blocked", sel: false, blk: true, master: false, member: false, blocked: false,
                  crown: false, add: false, block: true, icons: 24, blockSource: "ic-block-user.svg" },
                { tag: "both: never the crown", sel: true, blk: true, master: true, member: false, blocked: false,
                  crown: false, add: true, block: true, icons: 37 },
            ];
        }

        function test_marks(data) {
            var r = makeRow({ isRoomMaster: data.master, isRoomParticipant: data.member, isBlocked: data.blocked,
                              selectable: data.sel, blockable: data.blk });
            compare(part(r, "crownIcon").visible, data.crown);
            compare(part(r, "addUserButton").visible, data.add);
            compare(part(r, "blockIcon").visible, data.block);
            // The row of marks lays itself out before the next frame.
            tryCompare(part(r, "rightButtonsHolder"), "width", data.icons);
            // Content 440 wide (500 less 30 on each side), less badge, icons and the two spacings.
            compare(part(r, "textColumn").width, 440 - 42 - data.icons - 24);
            if (data.addSource)
                verify(String(part(r, "addUserButton").source).endsWith(data.addSource));
            if (data.blockSource)
                verify(String(part(r, "blockIcon").source).endsWith(data.blockSource));
        }

        function test_textLines_data() {
            return [
                { tag: "name and user name", display: "Bob Example", user: "bob", lines: 2 },
                { tag: "display name is the user name", display: "bob", user: "bob", lines: 1 },
                { tag: "no user name", display: "Bob Example", user: "", lines: 1 },
                { tag: "no display name", display: undefined, user: "bob", lines: 2 },
            ];
        }

        function test_textLines(data) {
            var r = makeRow({ displayName: data.display, userName: data.user });
            var first = part(r, "nameText");
            var second = part(r, "userNameText");
            compare(first.text, data.display === undefined ? "" : data.display);
            compare(second.visible, data.lines === 2);
            compare(r.currentEmail, data.user);
            var column = part(r, "textColumn");
            compare(column.height, data.lines === 2 ? first.height + second.height : first.height);
            // Centred with the badge.
            var badge = part(r, "badge");
            fuzzyCompare(column.y + column.height / 2, badge.y + badge.height / 2, 1);
        }

        function test_rowHeightFromHost() {
            var r = makeRow({});
            compare(r.height, 56);
            r.itemHeight = 70;
            compare(r.height, 70);
        }

        function test_recentItemClicks_data() {
            return [
                { tag: "pending, strict network", sel: true, status: "pending", trust: true, mode: 0, clicks: 0 },
                { tag: "verified, strict network: each click of a double click", sel: true, status: "verified", trust: true, mode: 0, clicks: 2 },
                { tag: "pending, verification optional", sel: true, status: "pending", trust: true, mode: 1, clicks: 2 },
                { tag: "not selectable", sel: false, status: "verified", trust: false, mode: 2, clicks: 0 },
            ];
        }

        function test_recentItemClicks(data) {
            environmentMgr.requireTransitiveTrust = data.trust;
            environmentMgr.verificationMode = data.mode;
            var item = createTemporaryObject(recentComponent, top, {
                userName: "bob", hashKey: "hash-bob", isServerContact: false, firstName: "Bob",
                verificationStatus: data.status, isRoomParticipant: false, selectable: data.sel
            });
            clicks.target = item;
            compare(part(item, "addUserButton").visible, data.sel);
            // On the badge: the badge takes no clicks here.
            var badge = part(item, "badge");
            mouseDoubleClickSequence(badge, badge.width / 2, badge.height / 2);
            compare(clicks.count, data.clicks);
        }

        function test_recentItemName_data() {
            return [
                { tag: "first name", first: "Bob", user: "bob", shown: "Bob" },
                { tag: "no first name", first: "", user: "bob", shown: "bob" },
                { tag: "neither", first: undefined, user: "", shown: " " },
            ];
        }

        function test_recentItemName(data) {
            var item = createTemporaryObject(recentComponent, top, {
                userName: data.user, hashKey: "h", isServerContact: false, firstName: data.first,
                verificationStatus: "verified", isRoomParticipant: false
            });
            compare(part(item, "nameText").text, data.shown);
        }

        function test_recentItemLongNameElided() {
            var item = createTemporaryObject(recentComponent, top, {
                userName: "bob", hashKey: "h", isServerContact: false,
                firstName: "Maximiliana-Konstantina-Bartholomea", verificationStatus: "verified",
                isRoomParticipant: false
            });
            var name = part(item, "nameText");
            compare(name.width, 81);
            verify(name.truncated);
        }

        function test_hostileNamesShowLiterally_data() {
            return [
                { tag: "bold tag", name: "<b>Boss</b>" },
                { tag: "picture", name: "<img src=\"http://127.0.0.1:" + probe.port + "/p.png\">x" },
                { tag: "entity", name: "Tom &amp; Jerry" },
            ];
        }

        function test_hostileNamesShowLiterally(data) {
            var r = makeRow({ displayName: data.name, userName: data.name });
            r.selectable = true;
            var recent = createTemporaryObject(recentComponent, top, {
                y: 100, userName: "bob", hashKey: "h", isServerContact: false, firstName: data.name,
                verificationStatus: "verified", isRoomParticipant: false
            });
            var pill = createTemporaryObject(pillComponent, top, {
                y: 250, displayName: data.name, userName: "bob", hashKey: "h", isRoomMaster: false
            });
            var texts = [part(r, "nameText"), part(recent, "nameText"), part(pill, "text")];
            for (var i = 0; i < texts.length; ++i) {
                compare(texts[i].text, data.name);
                compare(texts[i].textFormat, Text.PlainText);
            }
            waitForRendering(top);
            wait(0);
            compare(probe.connections, 0);
        }
    }
}
