import QtQuick 2.9

// Stand-in for the message search model: records the searches asked for, one line each, and holds
// the hits the tests add (addHit), with the roles the results list reads. Each hit keeps its
// conversation and message ids for recID() and msgID(), and every call of those is recorded in
// `lookups` ("recID|<row>", "msgID|<row>").
ListModel {
    id: model

    property bool searching: false
    property var searches: []
    property var lookups: []

    function searchKeywords(keywords, source, field, useNew) {
        searches = searches.concat(["keywords|" + keywords + "|" + source + "|" + field + "|" + useNew]);
    }
    function searchStar() { searches = searches.concat(["star"]); }
    function searchStarAndKeywords(keywords, source, field) {
        searches = searches.concat(["starkeywords|" + keywords + "|" + source + "|" + field]);
    }

    // A text hit unless `fields` says otherwise; `bodyText` arrives escaped, as the model gives it.
    function addHit(recId, msgId, fields) {
        var row = { recId: recId, msgId: msgId, searchtitle: "Room", searchsender: "Sender",
                    searchdate: "Dec 16, 2026", searchtime: "10:15 AM", isstarred: false,
                    fileType: 0, bodyText: "", previewImg: "", filepreviewkey: "",
                    previewImgWidth: 80, previewImgHeight: 50 };
        for (var key in fields)
            row[key] = fields[key];
        append(row);
    }

    function recID(row) {
        lookups = lookups.concat(["recID|" + row]);
        return row >= 0 && row < count ? get(row).recId : "room" + row;
    }
    function msgID(row) {
        lookups = lookups.concat(["msgID|" + row]);
        return row >= 0 && row < count ? get(row).msgId : "msg" + row;
    }
}
