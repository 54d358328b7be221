.pragma library

// The words overlay of a playing verification video: nine words in three groups of three, one
// highlighted per tick, then nothing. Shared by the own-video drawer, the incoming screen and the
// recorder.

// Words come from other people's accounts: they are shown as text, never as markup.
function escaped(word) {
    if (word === undefined || word === null)
        return "";
    return String(word).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
        .replace(/"/g, "&quot;").replace(/'/g, "&#39;");
}

// What tick `counter` (1 on the first tick) shows of `words`: `text` as rich text and
// `pointSizeOf`, the nominal size to set first, or 0 to keep the current one. Ticks 1 to 9 show the
// words; 10 and 11 clear the text; later ones clear it at the smaller size.
function tick(counter, words) {
    if (counter >= 1 && counter <= 9)
        return { text: group(words, counter, "<br/>"), pointSizeOf: counter === 1 ? 40 : 0 };
    if (counter === 10 || counter === 11)
        return { text: "", pointSizeOf: 0 };
    return { text: "", pointSizeOf: 20 };
}

// Step 1..9 of the nine words: the group of three around word step-1, that word highlighted, one
// line each, the lines joined by `separator`. A word the list lacks shows as empty.
function group(words, step, separator) {
    var highlighted = step - 1;
    var first = highlighted - highlighted % 3;
    var lines = [];
    for (var i = first; i < first + 3; ++i) {
        var colour = i === highlighted ? "white" : "#80FFFFFF";
        var word = words && i < words.length ? words[i] : undefined;
        lines.push("<font color=\"" + colour + "\">" + escaped(word) + "</font>");
    }
    return lines.join(separator);
}
