import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/convolist"

// The message search hits over the search model stand-in: the order of a click's steps, icons and
// thumbnails by file type, row colours, and texts shown as they are.
Item {
    id: top
    width: 1020
    height: 675

    SearchResults {
        id: results
        x: 600
        y: 40
        width: 400
        height: 600
        // The window's handler, recorded with what the search model had been asked by then.
        property var selected: []
        onSearchResultSelected: selected = selected.concat([{ msgID: msgID, lookups: searchModel.lookups,
                                                              activations: convoActivator.activations }])
    }

    Connections {
        target: convoActivator
        // What the search model had been asked when the conversation opened.
        property var lookupsAtActivation: []
        function onCurrentConvoChanged() { lookupsAtActivation = searchModel.lookups; }
        id: activation
    }

    ConnectionProbe { id: probe }

    WarningWatch { id: warnings }

    TestCase {
        id: test
        name: "SearchResults"
        when: windowShown

        property var list: findChild(results, "listViewSearchResults")

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            searchModel.clear();
            searchModel.lookups = [];
            convoActivator.reset();
            results.selected = [];
            list.selectedIdx = -1;
            mouseMove(top, 10, 10);
        }

        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function row(i) {
            list.forceLayout();
            tryVerify(function () { return list.itemAtIndex(i) !== null; }, TimeScale.scaledMs(5000), "hit " + i);
            return list.itemAtIndex(i);
        }

        function part(item, name) {
            var found = findChild(item, name);
            verify(found !== null, "no " + name);
            return found;
        }

        // Opens the conversation first, then reports the message: the window scrolls to it.
        function test_clickOrder() {
            searchModel.addHit("room-a", "msg-a", { bodyText: "first" });
            searchModel.addHit("room-b", "msg-b", { bodyText: "second" });
            mouseClick(part(row(1), "bubble"), 30, 20);
            compare(activation.lookupsAtActivation, ["recID|1"]);
            compare(results.selected.length, 1);
            compare(results.selected[0].msgID, "msg-b");
            compare(results.selected[0].lookups, ["recID|1", "msgID|1"]);
            compare(results.selected[0].activations, ["activate|room-b"]);
            compare(list.selectedIdx, 1);
            // The same hit again repeats both steps.
            mouseClick(part(row(1), "bubble"), 30, 20);
            compare(results.selected.length, 2);
            compare(convoActivator.activations, ["activate|room-b", "activate|room-b"]);
        }

        function test_rowColours() {
            searchModel.addHit("room-a", "msg-a", { bodyText: "first" });
            searchModel.addHit("room-b", "msg-b", { bodyText: "second" });
            searchModel.addHit("room-c", "msg-c", { bodyText: "third" });
            mouseClick(part(row(0), "bubble"), 30, 20);
            mouseMove(part(row(2), "bubble"), 30, 20);
            tryCompare(row(2), "hovering", true);
            verify(Qt.colorEqual(row(0).color, "#FFFFFF"), "clicked");
            verify(Qt.colorEqual(row(2).color, "#FFFFFF"), "under the pointer");
            verify(Qt.colorEqual(row(1).color, "transparent"), "neither");
        }

        function test_icons_data() {
            return [
                { tag: "text", fileType: 0, icon: "", italic: false },
                { tag: "file", fileType: 1, icon: "qrc:/images/ic_search_doc.svg", italic: true },
                { tag: "image", fileType: 2, thumbnail: true, italic: true },
                { tag: "voice memo", fileType: 3, icon: "qrc:/images/ic_search_voice_memo.svg", italic: true },
            ];
        }

        function test_icons(data) {
            searchModel.addHit("room-a", "msg-a", { fileType: data.fileType, bodyText: "PDF - report.pdf",
                                                    previewImgWidth: 100, previewImgHeight: 400 });
            var hit = row(0);
            var loader = part(hit, "iconLoader");
            var content = part(hit, "resultContent");
            compare(part(hit, "messageContent").font.italic, data.italic);
            if (data.fileType === 0) {
                compare(loader.item.width, 0);
                compare(content.x, loader.x, "texts start where the empty icon is");
                compare(loader.x, 15);
            } else if (data.thumbnail) {
                var thumb = part(hit, "previewImage");
                // Scaled to the thumbnail's width, 50 by default: 200 high, cut to its 80.
                compare(thumb.width, thumb.maxWidth);
                compare(thumb.height, thumb.maxHeight);
                verify(part(thumb, "busy").visible);
                compare(content.x, loader.x + loader.width + 15);
            } else {
                var icon = part(hit, "fileIcon");
                compare(String(icon.source), data.icon);
                tryCompare(icon, "status", Image.Ready);
                compare(content.x, loader.x + 50 + 15);
            }
        }

        function test_longTextAndStar() {
            var longText = new Array(80).join("many words here ");
            searchModel.addHit("room-a", "msg-a", { bodyText: longText, isstarred: true,
                                                    searchtitle: new Array(40).join("Long title ") });
            var hit = row(0);
            var text = part(hit, "messageContent");
            compare(text.lineCount, 3);
            verify(text.truncated);
            var title = part(hit, "titleText");
            verify(title.truncated);
            compare(title.width, part(hit, "resultContent").width - 35);
            verify(part(hit, "star").visible);
            compare(part(hit, "dateText").text, "Dec 16, 2026 - 10:15 AM");
        }

        // Titles and senders are text; the message text arrives escaped and marked by the model.
        function test_hostileTextsShowLiterally_data() {
            var picture = "<img src=\"http://127.0.0.1:" + probe.port + "/p.png\">";
            return [
                { tag: "bold tag", text: "<b>Boss</b>", escaped: "&lt;b&gt;Boss&lt;/b&gt;" },
                { tag: "picture", text: picture,
                  escaped: "&lt;img src=&quot;http://127.0.0.1:" + probe.port + "/p.png&quot;&gt;" },
                { tag: "entity", text: "Tom &amp; Jerry", escaped: "Tom &amp;amp; Jerry" },
                { tag: "placeholder", text: "Plan %1", escaped: "Plan %1" },
            ];
        }

        function test_hostileTextsShowLiterally(data) {
            searchModel.addHit("room-a", "msg-a", { searchtitle: data.text, searchsender: data.text,
                                                    bodyText: data.escaped });
            var hit = row(0);
            compare(part(hit, "titleText").text, data.text);
            compare(part(hit, "titleText").textFormat, Text.PlainText);
            compare(part(hit, "senderText").text, data.text);
            compare(part(hit, "senderText").textFormat, Text.PlainText);
            var body = part(hit, "messageContent");
            compare(body.textFormat, Text.StyledText);
            waitForRendering(results);
            // What a reader sees: the typed characters, not their markup.
            var shown = body.text.replace(/<[^>]*>/g, "").replace(/&lt;/g, "<").replace(/&gt;/g, ">")
                                 .replace(/&quot;/g, "\"").replace(/&amp;/g, "&");
            compare(shown, data.text);
            verify(body.contentWidth > 0);
            compare(probe.connections, 0);
        }

        function test_marksShowInTheText() {
            searchModel.addHit("room-a", "msg-a", { bodyText: "say <font color=\"#F39200\">hello</font> there" });
            var body = part(row(0), "messageContent");
            compare(body.textFormat, Text.StyledText);
            waitForRendering(results);
            verify(body.contentWidth > 0);
        }

        function test_emptyResultsShowTheBackground() {
            compare(list.count, 0);
            verify(Qt.colorEqual(results.color, "#F4F4F4"));
            verify(!part(results, "control").visible);
        }
    }
}
