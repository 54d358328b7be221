import QtQuick 2.15
import QtTest 1.15

// A message bubble's text asks, on every mouse move, what link or number lies under the pointer.
TestCase {
    id: root

    name: "MessageFormatHelper"
    when: windowShown
    width: 600
    height: 200

    Component {
        id: bubbleText

        TextEdit {
            width: 580
            font.pixelSize: 14
            readOnly: true
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
        }
    }

    function bubble(text) {
        var edit = createTemporaryObject(bubbleText, root, { text: text });
        verify(edit);
        messageFormatHelper.attachSyntaxHighlighter(edit.textDocument);
        return edit;
    }

    // The document position under a point a little inside a character, as a mouse move finds it.
    function positionUnder(edit, index) {
        var r = edit.positionToRectangle(index);
        return edit.positionAt(r.x + 2, r.y + r.height / 2);
    }

    function test_linkUnderPointer() {
        var text = "see https://example.com/a. then www.example.org";
        var edit = bubble(text);
        var doc = edit.textDocument;
        var link = text.indexOf("https");
        // The highlighter's first pass runs from the event loop.
        tryVerify(function() { return messageFormatHelper.linkAt(doc, link + 1) === "https://example.com/a"; });

        compare(messageFormatHelper.linkAt(doc, positionUnder(edit, link + 4)), "https://example.com/a");
        compare(messageFormatHelper.linkAt(doc, link), "", "the first character of a link is not on it");
        compare(messageFormatHelper.linkAt(doc, link + "https://example.com/a".length), "",
                "the full stop after the link");
        compare(messageFormatHelper.linkAt(doc, positionUnder(edit, text.indexOf("www") + 3)),
                "http://www.example.org");
        compare(messageFormatHelper.linkAt(doc, positionUnder(edit, 1)), "");
        compare(messageFormatHelper.numberAt(doc, positionUnder(edit, link + 4)), "");
    }

    function test_numberUnderPointer() {
        var text = "call +1 (555) 123-4567 at 10:30";
        var edit = bubble(text);
        var doc = edit.textDocument;
        var phone = text.indexOf("+1");
        tryVerify(function() { return messageFormatHelper.numberAt(doc, phone) === "+1 (555) 123-4567"; },
                  5000, "the first character of a number is on it");

        compare(messageFormatHelper.numberAt(doc, positionUnder(edit, phone + 8)), "+1 (555) 123-4567");
        compare(messageFormatHelper.numberAt(doc, positionUnder(edit, text.indexOf("10:30") + 3)), "10:30");
        compare(messageFormatHelper.numberAt(doc, phone + "+1 (555) 123-4567".length), "");
        compare(messageFormatHelper.linkAt(doc, phone + 2), "");
    }

    function test_laterParagraphAndEdits() {
        var edit = bubble("first line\nsee http://a.example.com/x");
        var doc = edit.textDocument;
        var second = edit.text.indexOf("http");
        tryVerify(function() { return messageFormatHelper.linkAt(doc, second + 2) === "http://a.example.com/x"; });
        compare(messageFormatHelper.linkAt(doc, 2), "");

        // An edit re-highlights the changed paragraph: the lookup follows the new text.
        edit.text = "now 42 only";
        tryVerify(function() { return messageFormatHelper.numberAt(doc, 4) === "42"; });
        compare(messageFormatHelper.linkAt(doc, 6), "");
    }

    function test_withoutDocumentOrHighlighter() {
        compare(messageFormatHelper.linkAt(null, 3), "");
        compare(messageFormatHelper.numberAt(null, 3), "");
        var plain = createTemporaryObject(bubbleText, root, { text: "http://example.com 55" });
        compare(messageFormatHelper.linkAt(plain.textDocument, 5), "", "no highlighter, no lookup");
        compare(messageFormatHelper.numberAt(plain.textDocument, 20), "");

        var edit = bubble("http://example.com 55");
        tryVerify(function() { return messageFormatHelper.linkAt(edit.textDocument, 5) !== ""; });
        compare(messageFormatHelper.linkAt(edit.textDocument, -1), "");
        compare(messageFormatHelper.linkAt(edit.textDocument, 1000), "");
        compare(messageFormatHelper.numberAt(edit.textDocument, 1000), "");
    }
}
