import QtQuick 2.9
import QtTest 1.2

// The system clipboard as the screens reach it through the context property `clipboard`.
TestCase {
    name: "Clipboard"

    function test_roundTrip_data() {
        return [
            { tag: "plain", text: "hello" },
            { tag: "lines and unicode", text: "first line\nzweite Zeile \u00e4\u00f6\u00fc \u4f60\u597d" },
            { tag: "empty", text: "" }
        ];
    }
    function test_roundTrip(data) {
        clipboard.setText("something else");
        clipboard.setText(data.text);
        compare(clipboard.text(), data.text);
    }
}
