.pragma library
// Invitation e-mails handed to the desktop's mail program, and names put into styled text.

// The consumer edition's download page, named in every invitation body.
var downloadPage = "https://www.tovra.invalid/lumo-download";

// Percent-encodes everything but the unreserved characters, so that "&", "?", "#", "%" and ","
// typed into an address or carried by a user id can neither add a field nor cut one short.
function encodeField(text) {
    return encodeURIComponent(text);
}

// A mailto link to one address: "mailto:" + address + "?subject=" + subject + "&body=" + body.
// The address is trimmed; its "@" stays literal. Line breaks travel as CR LF, as mail links
// require.
function link(address, subject, body) {
    var to = encodeField(textOf(address).trim()).replace(/%40/g, "@");
    var text = textOf(body).replace(/\r\n/g, "\n").replace(/\n/g, "\r\n");
    return "mailto:" + to + "?subject=" + encodeField(textOf(subject)) + "&body=" + encodeField(text);
}

function textOf(value) {
    return value === undefined || value === null ? "" : String(value);
}

// Text shown literally inside rich or styled text.
function escapeHtml(text) {
    return textOf(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
        .replace(/"/g, "&quot;").replace(/'/g, "&#39;");
}
