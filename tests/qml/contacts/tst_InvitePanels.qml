import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/contacts"
import "qrc:/contacts/MailLink.js" as MailLink
import "qrc:/style.js" as TovraStyle

// The two add-a-contact panels: the e-mail test and the mail link of the e-mail panel, the
// username look-up and its error line, and the drawer behaviour both share.
Item {
    id: scene
    width: 1020
    height: 675

    WarningWatch { id: warnings }
    MailLinkRecorder { id: mail }

    Component {
        id: emailPanel
        Invite { width: 700; height: 675; visible: false }
    }
    Component {
        id: openedAtOnce
        Invite { width: 700; height: 675; visible: false; Component.onCompleted: openDrawer() }
    }
    Component {
        id: usernamePanel
        InviteUsername { width: 700; height: 675; visible: false }
    }

    TestCase {
        id: testCase
        name: "InvitePanels"
        when: windowShown

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraWindow.resetRecords();
            tovraWindow.rightSideOverlay.visible = false;
            tovraWindow.leftSideOverlay.visible = false;
            tovraDashboardData.myUserId = "me";
            usernameValidatorHelper.clear();
            mail.clear();
        }

        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function opened(component) {
            var panel = createTemporaryObject(component, scene);
            // The closing animation runs once at creation.
            tryCompare(findChild(panel, "invitesPage"), "opacity", 0);
            panel.openDrawer();
            tryCompare(findChild(panel, "invitesPage"), "x", 0);
            tryCompare(findChild(panel, "invitesPage"), "opacity", 1);
            return panel;
        }

        function field(panel) {
            return findChild(findChild(panel, "inviteEmailLE"), "lineEdit");
        }

        function button(panel) {
            return findChild(panel, "inviteEmailBtn");
        }

        function clickButton(panel) {
            var b = findChild(button(panel), "outerborder");
            mouseClick(b, b.width / 2, b.height / 2);
        }

        // The e-mail test's cases; "valid" is also whether the button takes a click.
        function test_emailCases_data() {
            var local64 = new Array(65).join("a");
            var label63 = new Array(64).join("b");
            // A 64-character local part, "@", two labels of 63 and one of 57 or 58: 254 or 255 in all.
            var long254 = local64 + "@" + label63 + "." + label63 + "." + new Array(58).join("c") + ".org";
            var long255 = local64 + "@" + label63 + "." + label63 + "." + new Array(59).join("c") + ".org";
            return [
                { tag: "empty", text: "", valid: false },
                { tag: "bare host", text: "ann@localhost", valid: false },
                { tag: "with top-level label", text: "ann@example.org", valid: true },
                { tag: "upper case", text: "ANN@EXAMPLE.ORG", valid: true },
                { tag: "top-level label starts with a digit", text: "ann@example.9rg", valid: false },
                { tag: "IPv4 literal", text: "ann@[192.0.2.1]", valid: true },
                { tag: "local part 64", text: local64 + "@example.org", valid: true },
                { tag: "local part 65", text: local64 + "a@example.org", valid: false },
                { tag: "label 63", text: "ann@" + label63 + ".org", valid: true },
                { tag: "label 64", text: "ann@" + label63 + "b.org", valid: false },
                { tag: "address 254", text: long254, valid: long254.length === 254 },
                { tag: "address 255", text: long255, valid: long255.length !== 255 },
                { tag: "two dots in a row", text: "ann..b@example.org", valid: false },
                { tag: "space in local part", text: "ann b@example.org", valid: false },
                { tag: "trailing dot", text: "ann@example.org.", valid: false },
                { tag: "spaces around", text: "  ann@example.org  ", valid: true },
                { tag: "ampersand", text: "a&cc=x@example.org", valid: true },
            ];
        }

        function test_emailCases(data) {
            var panel = opened(emailPanel);
            field(panel).text = data.text;
            compare(button(panel).enabled, data.valid);
            compare(findChild(panel, "inviteEmailLE").iconImgFileName,
                    data.valid ? "qrc:///images/icon_check_green_checked.png" : "");
            clickButton(panel);
            compare(mail.count, data.valid ? 1 : 0);
        }

        // The link decodes to the trimmed address, the panel's subject and body, nothing more;
        // afterwards the field is empty and the button disabled.
        function test_emailLink_data() {
            return [
                { tag: "spaces around", typed: "  ann@example.org  ", to: "ann@example.org", id: "me" },
                { tag: "field separators in the address", typed: "a&cc=x@example.org", to: "a&cc=x@example.org", id: "me" },
                { tag: "query mark in the address", typed: "a?cc=x@example.org", to: "a?cc=x@example.org", id: "me" },
                { tag: "user id with # and %2", typed: "ann@example.org", to: "ann@example.org", id: "joe#1%2?x&y" },
                { tag: "empty user id", typed: "ann@example.org", to: "ann@example.org", id: "" },
            ];
        }

        function test_emailLink(data) {
            tovraDashboardData.myUserId = data.id;
            var panel = opened(emailPanel);
            field(panel).text = data.typed;
            clickButton(panel);
            compare(mail.count, 1);
            var link = mail.decoded(0);
            compare(link.scheme, "mailto");
            compare(link.to, data.to);
            compare(link.fields, ["subject", "body"]);
            compare(link.hasFragment, false);
            compare(link.subject, "Lets connect on Tovra Lumo.");
            compare(link.body, "Hey, let’s chat on Tovra Lumo. Download the private messenger for free at "
                    + MailLink.downloadPage + ". My Tovra Lumo ID is " + data.id + ".\r\n\r\nThanks.");
            compare(field(panel).text, "");
            verify(!button(panel).enabled);
            compare(findChild(panel, "inviteEmailLE").iconImgFileName, "");
        }

        // Open and close for both panels: overlays, the shared drop blocker, focus on the title,
        // no replay when already in the state, the close mark on press.
        function test_drawer_data() {
            return [ { tag: "e-mail", component: emailPanel }, { tag: "username", component: usernamePanel } ];
        }

        function test_drawer(data) {
            var panel = opened(data.component);
            verify(panel.visible);
            verify(findChild(panel, "drawerTitle").activeFocus);
            verify(tovraWindow.rightSideOverlay.visible && tovraWindow.leftSideOverlay.visible);
            compare(tovraWindow.dragDropArea.blockers, ["invitescreen"]);

            // Again while open: no animation, overlays and block set once more.
            tovraWindow.rightSideOverlay.visible = false;
            tovraWindow.dragDropArea.blockers = [];
            panel.openDrawer();
            compare(findChild(panel, "invitesPage").x, 0);
            compare(findChild(panel, "invitesPage").opacity, 1);
            verify(tovraWindow.rightSideOverlay.visible);
            compare(tovraWindow.dragDropArea.blockers, ["invitescreen"]);

            // The close mark acts on press.
            var mark = findChild(panel, "closeDrawerIcon");
            mousePress(mark, mark.width / 2, mark.height / 2);
            verify(!tovraWindow.rightSideOverlay.visible && !tovraWindow.leftSideOverlay.visible);
            compare(tovraWindow.dragDropArea.blockers, []);
            mouseRelease(mark, mark.width / 2, mark.height / 2);
            tryCompare(panel, "visible", false);
            compare(findChild(panel, "invitesPage").x, TovraStyle.zoom(-365));

            // Closing a closed panel hides the overlays and clears the block, nothing else.
            tovraWindow.leftSideOverlay.visible = true;
            tovraWindow.dragDropArea.setBlocker("invitescreen");
            panel.closeDrawer();
            verify(!tovraWindow.leftSideOverlay.visible);
            compare(tovraWindow.dragDropArea.blockers, []);
        }

        // Opened as soon as made (in the maker's onCompleted): the closing slide a new panel runs
        // does not undo the opening.
        function test_openedWhenMade() {
            var panel = createTemporaryObject(openedAtOnce, scene);
            var page = findChild(panel, "invitesPage");
            // Longer than either slide.
            wait(TimeScale.scaledMs(600));
            verify(panel.visible);
            compare(page.opacity, 1);
            compare(page.x, 0);
        }

        // Typed text stays when the panel closes and opens again.
        function test_textKeptAcrossClose() {
            var panel = opened(emailPanel);
            field(panel).text = "ann@exa";
            panel.closeDrawer();
            tryCompare(panel, "visible", false);
            panel.openDrawer();
            compare(field(panel).text, "ann@exa");
        }

        // The look-up takes the name as typed, any character enabling the button; the field is
        // cleared and the panel stays open.
        function test_usernameLookUp_data() {
            return [
                { tag: "one space", typed: " " },
                { tag: "upper case", typed: "Ann.Smith" },
                { tag: "phone", typed: "+1 (555) 010-0000" },
                { tag: "markup", typed: "<b>x</b>" },
            ];
        }

        function test_usernameLookUp(data) {
            var panel = opened(usernamePanel);
            verify(!button(panel).enabled);
            compare(findChild(panel, "inviteEmailLE").iconImgFileName, "");
            field(panel).text = data.typed;
            verify(button(panel).enabled);
            compare(findChild(panel, "inviteEmailLE").iconImgFileName, "qrc:///images/icon_check_green_checked.png");
            clickButton(panel);
            compare(usernameValidatorHelper.checked, [data.typed]);
            compare(field(panel).text, "");
            verify(!button(panel).enabled);
            verify(panel.visible);
            verify(!findChild(panel, "invalidUserContainer").visible);
        }

        // The error line answers this panel's own look-up only, once; typing or closing hides it.
        function test_usernameAnswers_data() {
            return [
                { tag: "not found", answer: "answerNotFound", name: "Ann", shows: true },
                { tag: "not migrated", answer: "answerNotMigrated", name: "Ann", shows: true },
                { tag: "added", answer: "answerAdded", name: "Ann", shows: false },
                { tag: "another screen's name", answer: "answerNotFound", name: "bob", shows: false },
            ];
        }

        function test_usernameAnswers(data) {
            var panel = opened(usernamePanel);
            var error = findChild(panel, "invalidUserContainer");
            var underline = findChild(findChild(panel, "inviteEmailLE"), "bottomline");
            field(panel).text = "ANN";
            clickButton(panel);
            usernameValidatorHelper[data.answer](data.name);
            compare(error.visible, data.shows);
            compare(Qt.colorEqual(underline.color, "red"), data.shows);
            if (!data.shows) {
                // The awaited answer still counts after another screen's.
                usernameValidatorHelper.answerNotFound("ann");
                compare(error.visible, data.name !== "Ann");
                return;
            }
            compare(button(panel).y, error.y + error.height + TovraStyle.zoom(25));
            // Counted once: hidden by typing, a repeated answer does not bring it back.
            field(panel).text = "a";
            verify(!error.visible);
            usernameValidatorHelper.answerNotFound("ann");
            verify(!error.visible);
        }

        function test_errorLineGoesOnClose() {
            var panel = opened(usernamePanel);
            var error = findChild(panel, "invalidUserContainer");
            field(panel).text = "zed";
            clickButton(panel);
            field(panel).text = "zz";
            usernameValidatorHelper.answerNotFound("zed");
            verify(error.visible);
            // Emptying the field keeps it; the end of the closing animation hides it.
            field(panel).text = "";
            verify(error.visible);
            panel.closeDrawer();
            tryCompare(panel, "visible", false);
            verify(!error.visible);
        }
    }
}
