import QtQuick 2.9

// Stand-in for the spell checker: a small dictionary of flagged words and their suggestions, and
// a record of the calls the entry bars make.
QtObject {
    // Flagged word -> suggestions, in the dictionary's order.
    property var misspelt: ({
        "teh": ["the", "tea", "ten", "tech", "eh"],
        "wrold": ["world"],
        "pasword": ["<b>password</b>", "pass word"]
    })

    property string suggestedWord0: ""
    property string suggestedWord1: ""
    property string suggestedWord2: ""
    property string suggestedWord3: ""
    property var suggestions: []

    property var documents: []
    property var typingCalls: []
    property var checkedWords: []

    function setDocument(document) { documents = documents.concat([document]); }
    function setUserTyping(typing) { typingCalls = typingCalls.concat([typing]); }

    function checkSpelling(word) {
        checkedWords = checkedWords.concat([word]);
        var found = misspelt.hasOwnProperty(word) ? misspelt[word] : null;
        suggestions = found ? found : [];
        suggestedWord0 = found && found.length > 0 ? found[0] : "";
        suggestedWord1 = found && found.length > 1 ? found[1] : "";
        suggestedWord2 = found && found.length > 2 ? found[2] : "";
        suggestedWord3 = found && found.length > 3 ? found[3] : "";
        return found === null;
    }

    function reset() {
        suggestions = [];
        suggestedWord0 = suggestedWord1 = suggestedWord2 = suggestedWord3 = "";
        documents = [];
        typingCalls = [];
        checkedWords = [];
    }
}
