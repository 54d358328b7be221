.pragma library

// The words overlay of a playing verification video: nine words in three groups of three, one
// highlighted per tick, then nothing. Shared by the own-video drawer and the incoming screen.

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
    if (counter >= 1 && counter <= 9) {
        var group = Math.floor((counter - 1) / 3);
        var lines = [];
        for (var i = 0; i < 3; ++i) {
            var index = 3 * group + i;
            var colour = index === counter - 1 ? "white" : "#80FFFFFF";
            var word = words && index < words.length ? words[index] : undefined;
            lines.push("<font color=\"" + colour + "\">" + escaped(word) + "</font>");
        }
        return { text: lines.join("<br/>"), pointSizeOf: counter === 1 ? 40 : 0 };
    }
    if (counter === 10 || counter === 11)
        return { text: "", pointSizeOf: 0 };
    return { text: "", pointSizeOf: 20 };
}
