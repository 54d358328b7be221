import QtQuick 2.9

// Stand-in for the markdown engine: as the program's, it reports no support, so the bubbles keep
// their plain-text path. Counts conversions, which must never be asked for.
QtObject {
    property int htmlRequests: 0

    function isSupported() { return false; }
    function getHtml(input) {
        htmlRequests += 1;
        return input;
    }
}
