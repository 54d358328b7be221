import QtQuick 2.9

// Stand-in for the room's unverified members: a list the test sets, the names recorded for
// them, and dismissal as the program's helper does it.
QtObject {
    id: helper

    // User names of the unverified members, in room order; replaced whole on each change.
    property var unverified: []
    // User name -> display name.
    property var names: ({})
    // Every dismissed user name, in order, each once.
    property var ignored: []

    signal modelChanged()

    // Sets the members and their names at once, as a rebuild does.
    function setUnverified(list, nameMap) {
        names = nameMap || {};
        unverified = list.slice();
    }

    function getNameFromEmail(email) {
        var name = names[email];
        return name === undefined ? "" : String(name);
    }

    function ignoreUnverifiedUser(user) {
        if (ignored.indexOf(user) < 0)
            ignored = ignored.concat([user]);
        unverified = unverified.filter(function (u) { return u !== user; });
    }

    function clear() {
        unverified = [];
        names = {};
        ignored = [];
    }
}
