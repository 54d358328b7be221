import QtQuick 2.9
import QtTest 1.2
import "qrc:/account"
import "qrc:/style.js" as TovraStyle

// Phone identities: the list model, loading, adding (online, duplicate, offline, short numbers),
// the server's answers, verification codes with Retry/Abort, and removal with Cancel/Remove.
Item {
    id: scene
    width: 1200
    height: 800

    IDConnections { id: drawer; height: 800 }

    TestCase {
        name: "IDConnections"
        when: windowShown

        readonly property var model: drawer.connectionModel

        function f(name) { return findChild(drawer, name); }

        function rows() {
            var out = [];
            for (var i = 0; i < model.count; ++i)
                out.push(model.get(i).phone + (model.get(i).status ? " confirmed" : " pending"));
            return out;
        }

        function rowItem(phone) {
            var list = f("lvMembers");
            for (var i = 0; i < list.contentItem.children.length; ++i) {
                var row = list.contentItem.children[i];
                if (row.objectName === "connectionRow" && row.phone === phone)
                    return row;
            }
            return null;
        }

        function typeNumber(digits) {
            var entry = findChild(f("phoneConnectionEntry"), "phoneEntry");
            entry.forceActiveFocus();
            for (var i = 0; i < digits.length; ++i)
                keyClick(digits.charAt(i));
        }

        function boxes() { return tovraWindow.messageBoxes; }
        function lastBox() { return boxes()[boxes().length - 1]; }

        function init() {
            tovraDashboardData.isServerConnected = true;
            drawer.openDrawer();
            tryCompare(drawer.panel, "x", 0);
            tovraWindow.resetAccountRecords();
            model.clear();
            f("phoneConnectionEntry").reset();
        }

        function cleanup() {
            tovraDashboardData.isServerConnected = true;
            drawer.closeDrawer();
            tryCompare(drawer, "visible", false);
        }

        function test_frameMember() {
            compare(findChild(drawer, "panel"), drawer.panel);
            compare(f("drawerTitle").text, "ID Connections");
            compare(f("drawerTitle").y, TovraStyle.zoom(40));
            compare(drawer.width, TovraStyle.zoom(700) + 0, "the member's own width when the window sets none");
            compare(tovraWindow.dragDropArea.blockers, []);
            drawer.closeDrawer();
            drawer.openDrawer();
            compare(tovraWindow.dragDropArea.blockers, ["invitescreen"]);
            verify(tovraWindow.rightSideOverlay.visible && tovraWindow.leftSideOverlay.visible);
            tryVerify(function () { return findChild(f("phoneConnectionEntry"), "phoneEntry").activeFocus; });
            compare(f("helperLabel1").text, "Add your phone to help your friends find you on " + branding.productName + ".");
        }

        function test_modelFunctions() {
            compare(model.findPhoneConnection("+15550001"), -1);
            verify(model.addPhoneConnection("+15550001", false));
            verify(model.addPhoneConnection("+15550002", true));
            verify(!model.addPhoneConnection("+15550001", true), "listed: refused");
            compare(rows(), ["+15550001 pending", "+15550002 confirmed"]);
            compare(model.findPhoneConnection("+15550002"), 1);
            compare(model.findPhoneConnection("15550002"), -1, "strictly equal only");
            verify(model.updatePhoneConnection("+15550001", true));
            verify(model.updatePhoneConnection("+15550003", false), "unlisted: appended");
            compare(rows(), ["+15550001 confirmed", "+15550002 confirmed", "+15550003 pending"]);
            verify(model.delPhoneConnection("+15550002"));
            verify(!model.delPhoneConnection("+15550002"));
            compare(rows(), ["+15550001 confirmed", "+15550003 pending"]);
        }

        // Every opening empties the list before the answers come and asks again.
        function test_loadOnOpening() {
            model.addPhoneConnection("+15550009", true);
            drawer.closeDrawer();
            tryCompare(drawer, "visible", false);
            tovraWindow.accountCalls = [];
            drawer.openDrawer();
            compare(rows(), []);
            compare(tovraWindow.accountCalls, ["sigGetIdConnections"]);
            tovraDashboardData.connectionAdded("+15550001", true, true);
            tovraDashboardData.connectionAdded("+15550002", false, true);
            compare(rows(), ["+15550001 confirmed", "+15550002 pending"]);
            tryVerify(function () { return rowItem("+15550002") !== null; });
            verify(findChild(rowItem("+15550002"), "confirmStatus").visible);
            verify(findChild(rowItem("+15550002"), "idVerification").visible);
            // A confirmed row shows the number and the remove icon only.
            verify(!findChild(rowItem("+15550001"), "confirmStatus").visible);
            verify(!findChild(rowItem("+15550001"), "idVerification").visible);
            verify(findChild(rowItem("+15550001"), "removeConnectionX").visible);
        }

        function test_addOnline() {
            typeNumber("5551234567");
            verify(f("addButton").enabled);
            mouseClick(f("addButton"));
            compare(tovraWindow.accountCalls, ["sigAddIdConnection|+15551234567|false"]);
            compare(rows(), ["+15551234567 pending"], "listed at once, before the answer");
            compare(f("phoneConnectionEntry").phoneNumber, "+1");
            compare(findChild(f("phoneConnectionEntry"), "phoneEntry").text, "");
            tryVerify(function () { return rowItem("+15551234567") !== null; });
            compare(findChild(rowItem("+15551234567"), "confirmStatus").text, "awaiting confirmation...");

            tovraDashboardData.connectionAdded("+15551234567", false, true);
            compare(rows(), ["+15551234567 pending"]);
            compare(boxes(), []);
        }

        function test_addDuplicate_data() {
            return [{ tag: "pending", confirmed: false }, { tag: "confirmed", confirmed: true }];
        }
        function test_addDuplicate(data) {
            model.addPhoneConnection("+15551234567", data.confirmed);
            typeNumber("555-123-4567");
            mouseClick(f("addButton"));
            compare(tovraWindow.accountCalls, []);
            compare(boxes().length, 1);
            compare(lastBox().msg, "Please either complete phone verification, or delete phone connection.");
            compare(lastBox().title, "Duplicate/Pending phone connection\nexists for +15551234567");
            compare(rows().length, 1);
            compare(f("phoneConnectionEntry").phoneNumber, "+1", "the field is reset anyway");
        }

        function test_addOffline() {
            tovraDashboardData.isServerConnected = false;
            typeNumber("5551234567");
            keyClick(Qt.Key_Return);
            compare(tovraWindow.connectionErrors, 1);
            compare(tovraWindow.accountCalls, []);
            compare(rows(), []);
            compare(f("phoneConnectionEntry").phoneNumber, "+1");
        }

        // Return adds exactly what Add would: 8 to 15 digits.
        function test_returnOnlyWhileAddEnabled_data() {
            return [{ tag: "7 digits", digits: "5551234", sent: false },
                    { tag: "8 digits", digits: "55512345", sent: true },
                    { tag: "dashes only", digits: "---", sent: false }];
        }
        function test_returnOnlyWhileAddEnabled(data) {
            typeNumber(data.digits);
            compare(f("addButton").enabled, data.sent);
            mouseClick(f("addButton"));
            compare(tovraWindow.accountCalls.length, data.sent ? 1 : 0);
            tovraWindow.accountCalls = [];
            model.clear();
            if (data.sent)
                typeNumber(data.digits);
            findChild(f("phoneConnectionEntry"), "phoneEntry").forceActiveFocus();
            keyClick(Qt.Key_Return);
            compare(tovraWindow.accountCalls, data.sent ? ["sigAddIdConnection|+1" + data.digits + "|false"] : []);
            compare(rows().length, data.sent ? 1 : 0);
        }

        // Answers: success adds or updates; failure boxes (listed or not) and, for an add, unlists.
        function test_answers_data() {
            return [
                { tag: "added ok, unlisted", listed: false, send: "added", ok: true, rows: ["+4955501 pending"],
                  title: "" },
                { tag: "added failed, listed", listed: true, send: "added", ok: false, rows: [],
                  title: "Add phone connection failed for +4955501" },
                { tag: "added failed, unlisted", listed: false, send: "added", ok: false, rows: [],
                  title: "Add phone connection failed for +4955501" },
                { tag: "verified ok, listed", listed: true, send: "verified", ok: true, rows: ["+4955501 confirmed"],
                  title: "" },
                { tag: "verified ok, unlisted", listed: false, send: "verified", ok: true,
                  rows: ["+4955501 confirmed"], title: "" },
                { tag: "verified failed, unlisted", listed: false, send: "verified", ok: false, rows: [],
                  title: "Verification failed for connection +4955501" },
                { tag: "deleted ok, listed", listed: true, send: "deleted", ok: true, rows: [], title: "" },
                { tag: "deleted ok, unlisted", listed: false, send: "deleted", ok: true, rows: [], title: "" },
                { tag: "deleted failed, listed", listed: true, send: "deleted", ok: false, rows: ["+4955501 pending"],
                  title: "Delete phone connection failed for +4955501" }
            ];
        }
        function test_answers(data) {
            if (data.listed)
                model.addPhoneConnection("+4955501", false);
            if (data.send === "added")
                tovraDashboardData.connectionAdded("+4955501", false, data.ok);
            else if (data.send === "verified")
                tovraDashboardData.connectionVerified("+4955501", data.ok);
            else
                tovraDashboardData.connectionDeleted("+4955501", data.ok);
            compare(rows(), data.rows);
            compare(boxes().length, data.title === "" ? 0 : 1);
            if (data.title !== "") {
                compare(lastBox().title, data.title);
                compare(lastBox().msg, data.send === "verified" ? "You may retry or abort adding phone connection."
                                                                 : "Please contact administrator if problem continues.");
            }
            compare(tovraWindow.accountCalls, []);
        }

        // Answers arrive while the drawer is closed as well.
        function test_answersWhileClosed() {
            drawer.closeDrawer();
            tryCompare(drawer, "visible", false);
            tovraDashboardData.connectionAdded("+4955501", true, true);
            compare(rows(), ["+4955501 confirmed"]);
        }

        function test_retryAbort() {
            model.addPhoneConnection("+4955501", false);
            tovraDashboardData.connectionVerified("+4955501", false);
            compare(lastBox().buttons, ["Retry", "Abort"]);
            verify(tovraWindow.answerBox(0));
            compare(tovraWindow.accountCalls, [], "Retry: nothing");
            compare(rows(), ["+4955501 pending"]);
            verify(tovraWindow.answerBox(1));
            compare(tovraWindow.accountCalls, ["sigDelIdConnection|+4955501|true"], "Abort: removal asked, unasked again");
            compare(rows(), ["+4955501 pending"], "kept until the server confirms");
            tovraDashboardData.connectionDeleted("+4955501", true);
            compare(rows(), []);
        }

        function test_removeOnPress() {
            model.addPhoneConnection("+4955501", true);
            tryVerify(function () { return rowItem("+4955501") !== null; });
            var x = findChild(rowItem("+4955501"), "removeConnectionX");
            tryCompare(x, "status", Image.Ready);
            mousePress(x, x.width / 2, x.height / 2);
            compare(boxes().length, 1, "the press acts, not the release");
            mouseRelease(x, x.width / 2, x.height / 2);
            compare(lastBox().title, "Remove phone connection +4955501\nAre your sure?");
            compare(lastBox().msg, "After removing connection, your friends will no longer be able to search for you using this phone number.");
            compare(lastBox().buttons, ["Cancel", "Remove"]);
            verify(tovraWindow.answerBox(0));
            compare(tovraWindow.accountCalls, []);
            verify(tovraWindow.answerBox(1));
            compare(tovraWindow.accountCalls, ["sigDelIdConnection|+4955501|true"]);
            compare(rows(), ["+4955501 confirmed"]);

            // Offline: the press and a later confirmation both stop at the connection error.
            tovraDashboardData.isServerConnected = false;
            verify(tovraWindow.answerBox(1));
            mousePress(x, x.width / 2, x.height / 2);
            mouseRelease(x, x.width / 2, x.height / 2);
            compare(tovraWindow.connectionErrors, 2);
            compare(boxes().length, 1);
            compare(tovraWindow.accountCalls.length, 1);
        }

        function test_removeIconHover() {
            model.addPhoneConnection("+4955501", true);
            tryVerify(function () { return rowItem("+4955501") !== null; });
            var x = findChild(rowItem("+4955501"), "removeConnectionX");
            tryCompare(x, "status", Image.Ready);
            mouseMove(x, x.width / 2, x.height / 2);
            tryCompare(x, "source", "qrc:///images/icon_leftnav_close_hover.png");
            tryCompare(x, "status", Image.Ready);
            mouseMove(scene, 5, 5);
            tryCompare(x, "source", "qrc:///images/icon_leftnav_close.png");
        }

        function test_verificationCode() {
            model.addPhoneConnection("+4955501", false);
            tryVerify(function () { return rowItem("+4955501") !== null; });
            var code = findChild(rowItem("+4955501"), "idVerification");
            code.setFocus();
            keyClick(Qt.Key_Return);
            compare(tovraWindow.accountCalls, ["sigVerifyIdConnection|+4955501|"], "an empty code is sent too");
            keyClick("7");
            compare(code.iconImgFileName, "");
            keyClick("3");
            compare(code.iconImgFileName, "qrc:///images/icon_check_green_checked.png");
            keyClick(Qt.Key_Return);
            compare(tovraWindow.accountCalls[1], "sigVerifyIdConnection|+4955501|73");
            compare(code.text, "");
            compare(code.iconImgFileName, "");

            tovraDashboardData.connectionVerified("+4955501", true);
            compare(rows(), ["+4955501 confirmed"]);
            tryCompare(findChild(rowItem("+4955501"), "idVerification"), "visible", false);
        }

        // A number comes back from the server: shown as text, never as markup.
        function test_numbersPlainText() {
            tovraDashboardData.connectionAdded("<b>+1</b>", false, true);
            tryVerify(function () { return rowItem("<b>+1</b>") !== null; });
            var shown = findChild(rowItem("<b>+1</b>"), "displayPhoneNumber");
            compare(shown.textFormat, Text.PlainText);
            compare(shown.text, "<b>+1</b>");
        }
    }
}
