import QtQuick 2.9

// Message entry behind the window's root functions.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function atMentionFilter(query) {
        atMentionPopup.query = query.charAt(0) === "@" ? query.substring(1) : query;
    }
}
