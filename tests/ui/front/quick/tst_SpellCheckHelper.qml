import QtQuick 2.15
import QtTest 1.15

// The composer's context menu reads the replacements as a list and as four words.
TestCase {
    name: "SpellCheckHelper"

    function test_suggestionsReachTheMenu() {
        verify(!spellCheckHelper.checkSpelling("dxg"));
        compare(spellCheckHelper.suggestions.length, 2);
        compare(spellCheckHelper.suggestions[0], spellCheckHelper.suggestedWord0);
        compare(spellCheckHelper.suggestions[1], spellCheckHelper.suggestedWord1);
        compare(spellCheckHelper.suggestedWord2, "");
        verify(spellCheckHelper.checkSpelling("dog"));
        compare(spellCheckHelper.suggestedWord0, "");
        compare(spellCheckHelper.suggestions.length, 2);
    }
}
