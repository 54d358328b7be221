import QtQuick 2.9

// Stand-in for the message search model: records the searches asked for, one line each.
QtObject {
    property bool searching: false
    property var searches: []

    function searchKeywords(keywords, source, field, useNew) {
        searches = searches.concat(["keywords|" + keywords + "|" + source + "|" + field + "|" + useNew]);
    }
    function searchStar() { searches = searches.concat(["star"]); }
    function searchStarAndKeywords(keywords, source, field) {
        searches = searches.concat(["starkeywords|" + keywords + "|" + source + "|" + field]);
    }
    function recID(row) { return "room" + row; }
    function msgID(row) { return "msg" + row; }
}
