import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/contacts"
import "qrc:/contacts/MailLink.js" as MailLink
import "qrc:/style.js" as TovraStyle

// The e-mail invitation popup: its size, each opening's fresh state, the INVITE button, the mail
// link it hands over and the close steps.
Item {
    id: scene
    width: tovraWindow.width
    height: tovraWindow.height

    WarningWatch { id: warnings }
    MailLinkRecorder { id: mail }

    Component {
        id: popupComponent
        InvitePopup { width: tovraWindow.width; height: tovraWindow.height; visible: false }
    }

    TestCase {
        id: testCase
        name: "InvitePopup"
        when: windowShown

        property var popup: null

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraWindow.resetHeaderRecords();
            tovraDashboardData.myUserId = "me";
            mail.clear();
            popup = createTemporaryObject(popupComponent, scene);
        }

        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function part(name) {
            var found = findChild(popup.dialog.contentItem, name) || findChild(popup.dialog.background, name);
            verify(found !== null, "no " + name);
            return found;
        }

        function open(title) {
            popup.titleText = title;
            popup.show();
            tryCompare(popup.dialog, "opened", true);
            waitForRendering(popup.dialog.contentItem);
        }

        function clickInvite() {
            var b = part("btnOK");
            mouseClick(b, b.width / 2, b.height / 2);
        }

        function test_sizeAndPlace() {
            open("INVITE SOMEONE BY EMAIL");
            compare(popup.dialog.width, 2 * TovraStyle.zoom(31) + TovraStyle.zoom(240) + 2);
            if (TovraStyle.zoom(1) === 1)
                compare(popup.dialog.width, 304);
            compare(popup.dialog.x, tovraWindow.width / 2 - popup.dialog.width / 2);
            compare(popup.dialog.y, tovraWindow.height / 2 - popup.dialog.height / 2);
            compare(part("titleLabel").text, "INVITE SOMEONE BY EMAIL");
            verify(popup.visible);
            verify(Qt.colorEqual(popup.color, "#99999999"));
            compare(tovraWindow.dragDropArea.blockers, ["custominvitedialog"]);
            // The box itself draws in the software scene graph: its shadow lies behind it.
            verify(part("messageBoxRect").visible);
            compare(part("messageBoxRect").layer.enabled, false);
        }

        // A title wider than the field widens the box; the place set at opening stays.
        function test_wideTitle() {
            open("INVITE SOMEONE BY EMAIL");
            var x = popup.dialog.x;
            popup.titleText = "A TITLE MUCH WIDER THAN THE FIELD OF THIS POPUP IS";
            var metrics = Qt.createQmlObject("import QtQuick 2.9; FontMetrics {}", scene);
            metrics.font.family = fonts.osReg.name;
            metrics.font.pointSize = TovraStyle.fontSize(14);
            compare(popup.dialog.width, metrics.boundingRect(popup.titleText).width + 2 * TovraStyle.zoom(45) + 2);
            compare(popup.dialog.x, x);
            metrics.destroy();
        }

        function test_buttonFollowsAddress_data() {
            return [
                { tag: "empty", text: "", enabled: false },
                { tag: "two labels", text: "ann@example.org", enabled: true },
                { tag: "no at sign", text: "annexample.org", enabled: false },
                { tag: "capitals", text: "ANN@EXAMPLE.ORG", enabled: true },
                { tag: "domain without dot", text: "ann@example", enabled: false },
                { tag: "blanks around", text: " ann@example.org ", enabled: true },
            ];
        }

        function test_buttonFollowsAddress(data) {
            open("T");
            var field = part("inputEmail");
            verify(field.activeFocus);
            field.text = data.text;
            var b = part("btnOK");
            compare(b.enabled, data.enabled);
            verify(Qt.colorEqual(b.btnColor, data.enabled ? TovraStyle.tovraOrange : "#CDCDCD"));
        }

        // INVITE: the link, then an empty field and a closed popup; the close steps run once.
        function test_invite_data() {
            return [
                { tag: "spaces around", typed: "  ann@example.org ", to: "ann@example.org", id: "me" },
                { tag: "field separators in the address", typed: "a&cc=x@example.org", to: "a&cc=x@example.org", id: "me" },
                { tag: "query mark in the address", typed: "a?cc=x@example.org", to: "a?cc=x@example.org", id: "me" },
                { tag: "%2 typed in the address", typed: "a%2b@example.org", to: "a%2b@example.org", id: "me" },
                { tag: "user id with # and %2", typed: "ann@example.org", to: "ann@example.org", id: "joe#1%2" },
            ];
        }

        function test_invite(data) {
            tovraDashboardData.myUserId = data.id;
            open("INVITE SOMEONE BY EMAIL");
            part("inputEmail").text = data.typed;
            clickInvite();
            compare(mail.count, 1);
            var link = mail.decoded(0);
            compare(link.scheme, "mailto");
            compare(link.to, data.to);
            compare(link.fields, ["subject", "body"]);
            compare(link.hasFragment, false);
            compare(link.subject, "Let's connect on Tovra Lumo");
            compare(link.body, "Hey, let’s chat on Tovra Lumo.  Download the private messenger for free at "
                    + MailLink.downloadPage + ". My Tovra ID is " + data.id + ".\r\n\r\nThanks.");
            tryCompare(popup, "visible", false);
            compare(part("inputEmail").text, "");
            compare(tovraWindow.messageBoxClosedCount, 1);
            compare(tovraWindow.dragDropArea.blockers, []);
        }

        // Return and Enter do nothing; Tab alternates; Escape closes without a link; the next
        // opening starts empty.
        function test_keys() {
            open("T");
            var field = part("inputEmail");
            field.text = "ann@example.org";
            keyClick(Qt.Key_Return);
            keyClick(Qt.Key_Enter);
            verify(popup.dialog.opened);
            compare(mail.count, 0);
            keyClick(Qt.Key_Tab);
            verify(part("btnOK").activeFocus);
            keyClick(Qt.Key_Tab);
            verify(field.activeFocus);
            keyClick(Qt.Key_Escape);
            tryCompare(popup, "visible", false);
            compare(mail.count, 0);
            compare(field.text, "ann@example.org");
            compare(tovraWindow.messageBoxClosedCount, 1);
            open("T");
            compare(field.text, "");
            verify(!part("btnOK").enabled);
        }

        function test_pressOutsideCloses() {
            open("T");
            mouseClick(scene, 5, 5);
            tryCompare(popup, "visible", false);
            compare(mail.count, 0);
            compare(tovraWindow.messageBoxClosedCount, 1);
            compare(tovraWindow.dragDropArea.blockers, []);
        }
    }
}
