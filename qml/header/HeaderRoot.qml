import QtQuick 2.9
import "../style.js" as TovraStyle

// The conversation header's root functions: the custom-duration dialog and the message search.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function showCustomTimeSelector(curTime, title, min, max, callback) {
        customTimeSelectionBox.startingValue = curTime;
        customTimeSelectionBox.callback = callback;
        customTimeSelectionBox.minValue = min;
        customTimeSelectionBox.maxValue = max;
        customTimeSelectionBox.titleText = title;
        customTimeSelectionBox.show();
    }

    function runSearch(keywords, useNew) {
        searchModel.searchKeywords(keywords, "Tovra_Message", "bodyText", useNew);
        TovraStyle.setSearchWords(keywords);
    }

    function runStarSearch() {
        searchModel.searchStar();
    }

    function runStarAndTextSearch(keywords) {
        searchModel.searchStarAndKeywords(keywords, "Tovra_Message", "bodyText");
        TovraStyle.setSearchWords(keywords);
    }
}
