import QtQuick 2.9
import QtTest 1.2
import "qrc:/widgets"

Item {
    id: stage
    width: 800
    height: 600

    Component { id: editComponent; StandardLineEdit { placeHolderText: "E-mail" } }
    Component { id: spyComponent; SignalSpy {} }
    Component {
        id: escapeCatcher
        FocusScope {
            property int escapes: 0
            property alias edit: inner
            width: 600; height: 100
            Keys.onEscapePressed: escapes += 1
            StandardLineEdit { id: inner }
        }
    }

    TestCase {
        name: "StandardLineEdit"
        when: windowShown

        function field(e) { return findChild(e, "lineEdit"); }

        function test_placeholderAndTextColours() {
            var e = createTemporaryObject(editComponent, stage);
            compare(String(field(e).color), "#cccccc");
            e.setFocus();
            keyClick(Qt.Key_A);
            compare(e.text, "a");
            compare(String(field(e).color), "#ffffff");
            keyClick(Qt.Key_Backspace);
            compare(String(field(e).color), "#cccccc");
        }

        function test_passwordSpacing() {
            var e = createTemporaryObject(editComponent, stage, { editEchoMode: TextInput.Password });
            compare(field(e).font.letterSpacing, 0);
            e.text = "x";
            compare(field(e).font.letterSpacing, 3);
            e.clearLineEdit();
            compare(e.text, "");
            compare(field(e).font.letterSpacing, 0);
        }

        function test_sizeAndVisibility() {
            var e = createTemporaryObject(editComponent, stage);
            compare(e.width, 500);
            var inner = findChild(e, "innerRect");
            compare(e.height, inner.height + 20);
            compare(inner.height, field(e).height + 6);
            compare(findChild(e, "bottomline").width, 480);
            compare(field(e).width, 510);   // runs 30 past the row, beyond the underline
            compare(field(e).font.pointSize, 14);
            e.visible = false;
            compare(e.height, 0);
        }

        function test_redLineOnlyTouchesUnderline() {
            var e = createTemporaryObject(editComponent, stage);
            var line = findChild(e, "bottomline");
            compare(String(line.color), "#999999");
            e.redLine = true;
            compare(String(line.color), "#ff0000");
            compare(String(field(e).color), "#cccccc");
        }

        function test_signals() {
            var e = createTemporaryObject(editComponent, stage);
            var ret = createTemporaryObject(spyComponent, stage, { target: e, signalName: "returnKeyPressed" });
            var esc = createTemporaryObject(spyComponent, stage, { target: e, signalName: "escapeKeyPressed" });
            var changed = createTemporaryObject(spyComponent, stage, { target: e, signalName: "textFieldChanged" });
            var focus = createTemporaryObject(spyComponent, stage, { target: e, signalName: "textFieldFocusChanged" });
            e.focus = true;
            compare(focus.count, 1);
            compare(focus.signalArguments[0][0], true);
            verify(field(e).activeFocus);
            keyClick(Qt.Key_B);
            compare(changed.count, 1);
            compare(changed.signalArguments[0][0], "b");
            keyClick(Qt.Key_Return);
            compare(ret.count, 1);
            keyClick(Qt.Key_Enter);   // the keypad Enter is not handled
            compare(ret.count, 1);
            keyClick(Qt.Key_Escape);
            compare(esc.count, 1);
        }

        function test_escapeDoesNotReachContainer() {
            var scope = createTemporaryObject(escapeCatcher, stage);
            scope.forceActiveFocus();
            scope.edit.setFocus();
            keyClick(Qt.Key_Escape);
            compare(scope.escapes, 0);
        }

        function test_clickOnBandFocusesField() {
            var e = createTemporaryObject(editComponent, stage);
            verify(!field(e).activeFocus);
            mouseClick(e, 3, 3);   // the margin, outside the field
            verify(field(e).activeFocus);
        }

        function test_readOnlyAndMaximumLength() {
            var e = createTemporaryObject(editComponent, stage, { maximumLength: 3 });
            e.setFocus();
            keyClick(Qt.Key_A); keyClick(Qt.Key_B); keyClick(Qt.Key_C); keyClick(Qt.Key_D);
            compare(e.text, "abc");
            e.readOnly = true;
            keyClick(Qt.Key_Backspace);
            compare(e.text, "abc");
        }
    }
}
