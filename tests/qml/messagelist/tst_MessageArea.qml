import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/messagelist"

// The message area: the entry bar the setting chooses, the list told after a send, the main
// window's calls forwarded to the bar's field, the page and arrow keys, the background, and a
// press on the area itself ending the list's selection.
Item {
    id: scene
    width: 800
    height: 600

    Component { id: areaComponent; MessageArea { anchors.fill: parent } }

    QmlFileRedirect { id: redirect }
    WarningWatch { id: warnings }

    TestCase {
        id: test
        name: "MessageArea"
        when: windowShown

        property Item area: null

        // The list's rows are fillers here: file rows of known height.
        function initTestCase() {
            redirect.redirect("qrc:/filemessages/FileRow.qml",
                              Qt.resolvedUrl("doubles/FileRow.qml"));
            warnings.start();
        }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            convoMessages.clearRows();
            convoActivator.reset();
            tovraSettings.isVoiceMemoEnabled = true;
            tovraWindow.resetRecords();
            atMentionsMembersModel.useDefaultMembers();
        }

        function cleanup() {
            tovraWindow.atMentionPopup.close();
            area = null;
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function makeArea(rows) {
            for (var i = 0; i < (rows || 0); ++i)
                convoMessages.appendRow({ msgType: 3, basicType: "file", fileName: "f" + i,
                                          msgId: "f" + i, headerDate: "Today" });
            area = createTemporaryObject(areaComponent, scene);
            verify(area);
            convoActivator.openConvo("convo-1");
            // Laid out; waitForRendering would wait out its timeout when no frame is pending.
            waitForItemPolished(area.msgsList.msgListView);
            return area;
        }

        function test_entryBar_data() {
            return [ { tag: "voice memos", voice: true, name: "VM MSG ENTRY" },
                     { tag: "plain", voice: false, name: "ORIG MSG ENTRY" } ];
        }

        function test_entryBar(data) {
            tovraSettings.isVoiceMemoEnabled = data.voice;
            makeArea();
            compare(area.enableVoiceMemo, data.voice);
            compare(area.msgEntry.msgInput.name, data.name);
            compare(area.msgEntry.dotSources !== undefined, data.voice, "the bar of the setting");
            var loader = findChild(area, "msgEntryLoader");
            compare(loader.height, area.msgEntry.height);
            compare(area.msgsList.y + area.msgsList.height, loader.y, "the list ends on the bar");
            compare(loader.y + loader.height, area.height);
            // Sending makes the list bring the newest row into view.
            area.msgEntry.snapToLast();
            compare(area.msgsList.msgListView.itemAdded, true);
        }

        function test_settingChangeSwapsTheBar() {
            makeArea();
            area.msgEntry.msgInput.text = "typed";
            tovraSettings.isVoiceMemoEnabled = false;
            compare(area.msgEntry.msgInput.name, "ORIG MSG ENTRY");
            compare(area.msgEntry.msgInput.text, "", "the other bar starts empty");
        }

        function test_forwarding() {
            makeArea();
            var field = area.msgEntry.msgInput;
            area.forceMsgInputActiveFocus();
            verify(field.activeFocus);
            field.text = "hey @al";
            field.cursorPosition = field.text.length;
            verify(tovraWindow.atMentionPopup.popupOpen);
            area.adjustAtMentionedPopupPosition();
            var caret = field.mapToItem(null, field.positionToRectangle(field.cursorPosition).x, 0);
            compare(Math.round(tovraWindow.atMentionPopup.x), Math.round(caret.x));
            area.handleSelectedAtMentioned("alex");
            compare(field.text, "hey @alex ");
            area.resetMessageEntry();
            compare(field.text, "");
        }

        function test_closeAtMentionPopup_data() {
            return [ { tag: "true", arg: true }, { tag: "false", arg: false },
                     { tag: "none", arg: undefined } ];
        }

        function test_closeAtMentionPopup(data) {
            makeArea();
            var field = area.msgEntry.msgInput;
            field.text = "@a";
            field.cursorPosition = 2;
            verify(tovraWindow.atMentionPopup.popupOpen);
            area.closeAtMentionPopup(data.arg);
            verify(!tovraWindow.atMentionPopup.popupOpen);
        }

        function test_keys_data() {
            return [
                { tag: "Page Up", key: Qt.Key_PageUp, step: -0.05 },
                { tag: "Page Down", key: Qt.Key_PageDown, step: 0.05, fromTop: true },
                { tag: "Up", key: Qt.Key_Up, step: -0.01 },
                { tag: "Down", key: Qt.Key_Down, step: 0.01, fromTop: true },
                { tag: "Page Up, entry focused", key: Qt.Key_PageUp, step: -0.05, entry: true },
                { tag: "Up, entry focused", key: Qt.Key_Up, step: 0, entry: true },
                { tag: "Down, entry focused", key: Qt.Key_Down, step: 0, entry: true,
                  fromTop: true },
                { tag: "other key", key: Qt.Key_X, step: 0 },
            ];
        }

        function test_keys(data) {
            makeArea(60);
            var view = area.msgsList.msgListView;
            if (data.fromTop)
                view.positionViewAtEnd();
            if (data.entry)
                area.forceMsgInputActiveFocus();
            else
                area.forceActiveFocus();
            var bar = findChild(area.msgsList, "control");
            var before = bar.position;
            keyClick(data.key);
            fuzzyCompare(bar.position, before + data.step, 0.0001);
        }

        function test_background() {
            makeArea();
            var bg = findChild(area, "msgAreaBg");
            verify(Qt.colorEqual(area.color, branding.chatMsgAreaBgColor));
            verify(!bg.visible);
            area.source = "qrc:/images/ic_back.svg";
            verify(bg.visible);
            area.source = "";
            verify(!bg.visible);
            var divider = findChild(area, "dividerHeader");
            compare([divider.y, divider.width, divider.height], [0, area.width, 7]);
        }

        function test_pressOnTheAreaEndsTheSelection() {
            makeArea(3);
            area.msgsList.forceActiveFocus();
            area.msgsList.__selection.selectAllItems();
            verify(area.msgsList.__selection.isValid);
            // A press no row or view takes: here the list is out of the way.
            area.msgsList.visible = false;
            mouseClick(area, 10, 10);
            verify(area.activeFocus);
            verify(!area.msgsList.__selection.isValid);
        }
    }
}
