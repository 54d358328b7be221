import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/contacts"
import "qrc:/contacts/MailLink.js" as MailLink
import "qrc:/style.js" as TovraStyle

// The Contact Finder drawer and its rows: headings, the empty text, the edition's invite action,
// the two switches, and each row's invitation by edition.
Item {
    id: scene
    width: 800
    height: 600

    WarningWatch { id: warnings }
    MailLinkRecorder { id: mail }
    ConnectionProbe { id: probe }

    Component {
        id: drawerComponent
        InvitesList {}
    }

    TestCase {
        id: testCase
        name: "Invitations"
        when: windowShown

        property var drawer: null

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraWindow.resetRecords();
            tovraWindow.contactCalls = [];
            tovraSettings.isMessenger = true;
            tovraSettings.isFriendFinderEnabled = false;
            tovraSettings.isMacContactsEnabled = false;
            tovraDashboardData.myUserId = "me";
            inviteModel.clear();
            mail.clear();
            drawer = createTemporaryObject(drawerComponent, scene);
            drawer.reset();
            drawer.openDrawer();
            tryCompare(drawer, "x", 0);
        }

        function cleanup() {
            inviteModel.clear();
            tovraSettings.isMessenger = false;
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function list() {
            return findChild(drawer, "lvMembers");
        }

        function rowOf(name) {
            var items = list().contentItem.children;
            for (var i = 0; i < items.length; ++i) {
                var t = findChild(items[i], "displayNameTxt");
                if (t && t.text === name)
                    return items[i];
            }
            return null;
        }

        function headings() {
            var found = [];
            var items = list().contentItem.children;
            for (var i = 0; i < items.length; ++i) {
                if (items[i].objectName === "sectionHeading" && items[i].visible)
                    found.push({ y: items[i].y, text: findChild(items[i], "sectionText").text, item: items[i] });
            }
            found.sort(function (a, b) { return a.y - b.y; });
            return found;
        }

        function clickInvite(row) {
            var invite = findChild(row, "inviteBtn");
            mouseClick(invite, invite.width / 2, invite.height / 2);
        }

        function test_emptyList() {
            var empty = findChild(drawer, "emptyListText");
            verify(empty.visible);
            compare(empty.text, "Sorry we are unable to load your contacts list automatically. \nBuild your team now by inviting some people.");
            verify(!findChild(drawer, "scrollBar").visible);
            inviteModel.setRows([{ displayName: "Ann", email: "ann@example.org" }]);
            tryCompare(empty, "visible", false);
        }

        // Rows A, A, B: two headings, each a band zoom(45) high over its run.
        function test_headings() {
            inviteModel.setRows([{ displayName: "Ada", email: "ada@example.org" },
                                 { displayName: "Alan", email: "alan@example.org" },
                                 { displayName: "Bea", email: "bea@example.org" }]);
            tryVerify(function () { return headings().length === 2; });
            var h = headings();
            compare([h[0].text, h[1].text], ["A", "B"]);
            compare(h[0].item.height, TovraStyle.zoom(45));
            verify(rowOf("Ada").y > h[0].y && rowOf("Alan").y > rowOf("Ada").y);
            verify(h[1].y > rowOf("Alan").y && rowOf("Bea").y > h[1].y);
            verify(!list().interactive);
        }

        function test_manyRowsScroll() {
            var rows = [];
            for (var i = 0; i < 40; ++i)
                rows.push({ displayName: "User " + (100 + i), email: "u" + i + "@example.org" });
            inviteModel.setRows(rows);
            tryVerify(function () { return list().contentHeight > list().height; });
            verify(list().interactive);
            verify(findChild(drawer, "scrollBar").visible);
        }

        function test_inviteAction_data() {
            return [ { tag: "messenger", messenger: true }, { tag: "other editions", messenger: false } ];
        }

        function test_inviteAction(data) {
            tovraSettings.isMessenger = data.messenger;
            var action = findChild(drawer, "inviteRow");
            compare(action.visible, data.messenger);
            if (!data.messenger)
                return;
            mouseClick(action, action.width / 2, action.height / 2);
            compare(tovraWindow.contactCalls, ["showInvitePopup|INVITE SOMEONE BY EMAIL"]);
            verify(drawer.visible);
        }

        // reset() gives the stored choices; a click sends exactly one signal with the new state.
        function test_switches() {
            var finder = findChild(drawer, "friendFinderSwitch");
            var book = findChild(drawer, "macContactsSwitch");
            compare([finder.checked, book.checked], [false, false]);
            tovraSettings.isFriendFinderEnabled = true;
            compare(finder.checked, false, "assigned at reset, not bound");
            drawer.reset();
            compare([finder.checked, book.checked], [true, false]);
            mouseClick(finder);
            mouseClick(book);
            compare(tovraWindow.contactCalls, ["toggleFriendFinder|false", "toggleUseMacContacts|true"]);
            // Closing shows the stored choices again.
            mouseClick(findChild(drawer, "backButton"));
            tryCompare(drawer, "visible", false);
            compare([finder.checked, book.checked], [true, false]);
        }

        // Rows by edition: what a click sends, and whether the row turns to "Invite Sent".
        function test_rowInvite_data() {
            return [
                { tag: "messenger, e-mail", messenger: true, email: "ann@example.org", cell: "",
                  calls: [], links: 1, box: false, sent: false },
                { tag: "messenger, no e-mail, phone", messenger: true, email: "", cell: "+15550100",
                  calls: [], links: 0, box: true, sent: false },
                { tag: "other, e-mail and phone", messenger: false, email: "ann@example.org", cell: "+15550100",
                  calls: ["inviteByEmail|ann@example.org"], links: 0, box: false, sent: true },
                { tag: "other, phone only", messenger: false, email: "", cell: "+15550100",
                  calls: ["inviteByCell|+15550100"], links: 0, box: false, sent: true },
                { tag: "other, spaces only", messenger: false, email: "  ", cell: "",
                  calls: ["inviteByEmail|  "], links: 0, box: false, sent: true },
                { tag: "other, neither", messenger: false, email: "", cell: "",
                  calls: [], links: 0, box: false, sent: false },
            ];
        }

        function test_rowInvite(data) {
            tovraSettings.isMessenger = data.messenger;
            inviteModel.setRows([{ displayName: "Ann", email: data.email, cellphone: data.cell }]);
            tryVerify(function () { return rowOf("Ann") !== null; });
            var row = rowOf("Ann");
            clickInvite(row);
            compare(tovraWindow.contactCalls, data.calls);
            compare(mail.count, data.links);
            compare(tovraWindow.messageBoxes.length, data.box ? 1 : 0);
            if (data.box) {
                compare(tovraWindow.messageBoxes[0].msg, "Ann does not have a valid email address.");
                compare(tovraWindow.messageBoxes[0].title, "Notice");
            }
            compare(findChild(row, "invitedLbl").visible, data.sent);
            compare(findChild(row, "inviteBtn").visible, !data.sent);
            if (data.messenger && data.links === 1) {
                // A second click composes a second e-mail.
                clickInvite(row);
                compare(mail.count, 2);
            }
        }

        // The row's link: the address trimmed, the row's own subject and body, no other field.
        function test_rowMailLink_data() {
            return [
                { tag: "spaces around", email: "  ann@example.org ", to: "ann@example.org", id: "me" },
                { tag: "field separators in the address", email: "a&cc=x@example.org", to: "a&cc=x@example.org", id: "me" },
                { tag: "query mark and hash in the address", email: "a?cc=x#y@example.org", to: "a?cc=x#y@example.org", id: "me" },
                { tag: "user id with # and %2", email: "ann@example.org", to: "ann@example.org", id: "joe#1%2" },
                { tag: "empty user id", email: "ann@example.org", to: "ann@example.org", id: "" },
            ];
        }

        function test_rowMailLink(data) {
            tovraDashboardData.myUserId = data.id;
            inviteModel.setRows([{ displayName: "Ann", email: data.email }]);
            tryVerify(function () { return rowOf("Ann") !== null; });
            clickInvite(rowOf("Ann"));
            compare(mail.count, 1);
            var link = mail.decoded(0);
            compare(link.to, data.to);
            compare(link.fields, ["subject", "body"]);
            compare(link.hasFragment, false);
            compare(link.subject, "Lets connect on Tovra Lumo.");
            compare(link.body, "Hey, let’s chat on Tovra Lumo.  Download the private messenger for free at "
                    + MailLink.downloadPage + ". My Tovra Lumo ID is " + data.id + ".\r\n\r\nThanks.");
        }

        // Names from the address book are text: headings and rows show them as typed, nothing is
        // fetched, and the message box gets the name as it is.
        function test_hostileNames() {
            var hostile = "<img src=\"http://127.0.0.1:" + probe.port + "/x\"><b>Eve</b>";
            inviteModel.setRows([{ displayName: hostile, email: "" }]);
            tryVerify(function () { return rowOf(hostile) !== null; });
            var name = findChild(rowOf(hostile), "displayNameTxt");
            compare(name.textFormat, Text.PlainText);
            compare(headings()[0].text, "<");
            clickInvite(rowOf(hostile));
            compare(tovraWindow.messageBoxes[0].msg, hostile + " does not have a valid email address.");
            waitForRendering(list());
            wait(200);
            compare(probe.connections, 0);
        }

        function test_inviteColourFollowsPointer() {
            inviteModel.setRows([{ displayName: "Ann", email: "ann@example.org" }]);
            tryVerify(function () { return rowOf("Ann") !== null; });
            var invite = findChild(rowOf("Ann"), "inviteBtn");
            verify(Qt.colorEqual(invite.color, TovraStyle.darkerGray));
            mouseMove(invite, invite.width / 2, invite.height / 2);
            tryVerify(function () { return Qt.colorEqual(invite.color, TovraStyle.tovraOrange); });
            mouseMove(scene, 5, 595);
            tryVerify(function () { return Qt.colorEqual(invite.color, TovraStyle.darkerGray); });
        }
    }
}
