import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/contacts"
import "qrc:/style.js" as TovraStyle

// The contact-search help popup: which reasons show with which numbers, by edition; every way of
// closing runs the close steps once; the two remedy links.
Item {
    id: scene
    width: tovraWindow.width
    height: tovraWindow.height

    WarningWatch { id: warnings }

    Component {
        id: helpComponent
        ContactSearchResultsHelp { width: tovraWindow.width; height: tovraWindow.height; visible: false }
    }

    TestCase {
        id: testCase
        name: "ContactSearchHelp"
        when: windowShown

        property var help: null

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraWindow.resetHeaderRecords();
            tovraWindow.contactCalls = [];
            tovraSettings.isMessenger = true;
            tovraSettings.isProfessional = false;
            help = createTemporaryObject(helpComponent, scene);
        }

        function cleanup() {
            tovraSettings.isMessenger = false;
            tovraSettings.isProfessional = false;
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function part(name) {
            var found = findChild(help.dialog.contentItem, name);
            verify(found !== null, "no " + name);
            return found;
        }

        function open() {
            help.show();
            tryCompare(help.dialog, "opened", true);
            waitForRendering(help.dialog.contentItem);
        }

        // Rows shown: circle > 0, sentence and remedy >= 0; numbers by edition.
        function test_flags_data() {
            return [
                { tag: "professional", professional: true, messenger: false, fed: 1, finder: 2, invite: 3, adjust: 1 },
                { tag: "professional and messenger", professional: true, messenger: true, fed: 1, finder: 2, invite: 3, adjust: 1 },
                { tag: "messenger", professional: false, messenger: true, fed: -1, finder: 1, invite: 2, adjust: 0 },
                { tag: "neither", professional: false, messenger: false, fed: 0, finder: -1, invite: -1, adjust: 0 },
            ];
        }

        function test_flags(data) {
            tovraSettings.isProfessional = data.professional;
            tovraSettings.isMessenger = data.messenger;
            open();
            var nums = { fed: data.fed, finder: data.finder, invite: data.invite };
            for (var key in nums) {
                var n = nums[key];
                compare(part(key + "CircleRow").visible, n > 0, key + " circle");
                compare(part(key + "SentenceRow").visible, n >= 0, key + " sentence");
                compare(part(key + "RemedyRow").visible, n >= 0, key + " remedy");
                if (n > 0)
                    compare(part(key + "OptionNumber").text, String(n));
            }
            compare(part("inviteOptionLink").anchors.topMargin, TovraStyle.zoom(6 + data.adjust));
            compare(part("finderOptionLink").anchors.topMargin, TovraStyle.zoom(6));
            // The box follows its rows and stays centred on the window.
            var col = part("itemsCol");
            compare(help.dialog.height, col.height + 1);
            compare(help.dialog.width, TovraStyle.zoom(360) + 2);
            compare(help.dialog.y, tovraWindow.height / 2 - help.dialog.height / 2);
            verify(part("btnOK").visible);
        }

        // Messenger edition, top to bottom: title, 1, finder lines, 2, invitation lines, DONE.
        function test_messengerOrder() {
            open();
            var order = ["titleLabel", "finderOptionCircle", "finderOptionText", "finderOptionLink",
                         "inviteOptionCircle", "inviteOptionText", "inviteOptionLink", "btnOK"];
            var lastY = -1;
            for (var i = 0; i < order.length; ++i) {
                var item = part(order[i]);
                var y = item.mapToItem(help, 0, 0).y;
                verify(y > lastY, order[i] + " below the one before");
                lastY = y;
            }
            compare(part("btnOK").btnLabelText, "DONE");
            compare(part("btnOK").height, TovraStyle.zoom(50));
        }

        // However it closes: hidden, block released, messageBoxClosed once.
        function test_closePaths_data() {
            return [
                { tag: "DONE", how: "done", calls: [] },
                { tag: "Escape", how: "escape", calls: [] },
                { tag: "press outside", how: "outside", calls: [] },
                { tag: "contact-finder link", how: "finderOptionArea", calls: ["closeAllPanels", "openContactsFinder"] },
                { tag: "invitation link", how: "inviteOptionArea", calls: ["showInvitePopup|INVITE SOMEONE BY EMAIL"] },
            ];
        }

        function test_closePaths(data) {
            open();
            compare(tovraWindow.dragDropArea.blockers, ["searchreshelpdialog"]);
            var closedBefore = -1;
            help.dialog.closed.connect(function () { closedBefore = tovraWindow.contactCalls.length; });
            if (data.how === "done") {
                var b = part("btnOK");
                mouseClick(b, b.width / 2, b.height / 2);
            } else if (data.how === "escape") {
                keyClick(Qt.Key_Escape);
            } else if (data.how === "outside") {
                mouseClick(scene, 5, 5);
            } else {
                var area = part(data.how);
                mouseClick(area, area.width / 2, area.height / 2);
            }
            tryCompare(help, "visible", false);
            compare(tovraWindow.messageBoxClosedCount, 1);
            compare(tovraWindow.dragDropArea.blockers, []);
            compare(tovraWindow.contactCalls, data.calls);
            // The popup was closed before the window was asked for anything.
            compare(closedBefore, 0);
            wait(50);
            compare(tovraWindow.messageBoxClosedCount, 1);
        }

        // Nothing but the two remedy lines reacts: the administrator line is plain text.
        function test_plainLinesTakeNoClick() {
            tovraSettings.isProfessional = true;
            open();
            var line = part("fedOptionLink");
            mouseClick(line, line.width / 2, line.height / 2);
            var sentence = part("finderOptionText");
            mouseClick(sentence, sentence.width / 2, sentence.height / 2);
            verify(help.dialog.opened);
            compare(tovraWindow.contactCalls, []);
            compare(tovraWindow.messageBoxClosedCount, 0);
        }
    }
}
