import QtQuick 2.9

// Stand-in for the user look-up: records what the screens ask and answers only when the test
// says so, with the lower-cased name as the program's helper does.
QtObject {
    id: helper

    // Every checkUser and directorySearch argument, in order.
    property var checked: []
    property var searched: []

    signal userAdded(string username)
    signal userNotFound(string username)
    signal userNotMigrated(string username)

    function checkUser(inputusername) {
        checked = checked.concat([String(inputusername)]);
    }

    function directorySearch(inputsearch) {
        searched = searched.concat([String(inputsearch)]);
    }

    function validMessengerUser(username) {
        return /^[A-Za-z0-9._@+-]+$/.test(String(username));
    }

    function clear() {
        checked = [];
        searched = [];
    }

    // The answers, for whichever name the test gives (another screen's look-up too).
    function answerAdded(name) {
        userAdded(String(name).toLowerCase());
    }

    function answerNotFound(name) {
        userNotFound(String(name).toLowerCase());
    }

    function answerNotMigrated(name) {
        userNotMigrated(String(name).toLowerCase());
    }
}
