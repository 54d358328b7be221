import QtQuick 2.15
import "../widgets"

// The message field's right-click menu: spelling suggestions for the word clicked, then Cut, Copy
// and Paste. Its bottom edge sits at the click; it may live outside the field (above a frame that
// clips the field), clicks are mapped from the field into its parent.
StandardMenu {
    id: menu

    property Item field: parent
    property int mouseY: 0

    z: 100
    y: mouseY - height

    onMenuItemClicked: {
        var suggestion = /^suggestion([0-3])$/.exec(sig);
        if (suggestion) {
            field.selectWord();
            field.remove(field.selectionStart, field.selectionEnd);
            field.insert(field.cursorPosition, spellCheckHelper.suggestions[Number(suggestion[1])]);
        } else if (sig === "cut") {
            field.cut();
        } else if (sig === "copy") {
            field.copy();
        } else if (sig === "paste") {
            field.paste();
        }
    }

    // A right click at (x, y) in the field. Outside a selection it looks at the word there; inside
    // one it keeps the selection for Cut and Copy.
    function popupAt(x, y) {
        var pos = field.positionAt(x, y);
        var word = "";
        if (field.selectedText === "" || pos < field.selectionStart || pos > field.selectionEnd) {
            field.cursorPosition = pos;
            field.selectWord();
            word = field.selectedText;
            field.cursorPosition = pos;
        }
        if (!aboutToShow(word))
            return;
        var at = field.mapToItem(menu.parent, x, y);
        menu.x = at.x;
        menu.mouseY = at.y;
        showMenu();
    }

    // Fills the rows for the word (empty: none looked up); false when there is no row to show.
    function aboutToShow(theword) {
        var rows = [];
        var commands = [];
        var suggested = false;
        if (theword !== "") {
            spellCheckHelper.checkSpelling(theword);
            var words = [spellCheckHelper.suggestedWord0, spellCheckHelper.suggestedWord1,
                         spellCheckHelper.suggestedWord2, spellCheckHelper.suggestedWord3];
            suggested = words[0] !== "";
            for (var i = 0; i < words.length; ++i) {
                if (words[i] !== "") {
                    // Rows are rich text; a suggestion is only ever shown as itself.
                    rows.push("<b>" + escaped(words[i]) + "</b>");
                    commands.push("suggestion" + i);
                }
            }
        }
        var selected = field.selectedText !== "";
        var pasteable = clipboard.text() !== "";
        if (suggested && (selected || pasteable)) {
            rows.push("");
            commands.push("");
        }
        if (selected) {
            rows.push(qsTr("Cut"), qsTr("Copy"));
            commands.push("cut", "copy");
        }
        if (pasteable) {
            rows.push(qsTr("Paste"));
            commands.push("paste");
        }
        labels = rows;
        sigs = commands;
        if (rows.length === 0)
            return false;
        init();
        return true;
    }

    function escaped(text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                           .replace(/"/g, "&quot;");
    }
}
