import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/editor"

// The contact picker over the program's user directory model on the people fixture, with the
// look-up helper answering on demand: Return rules, look-up answers (this screen's only), the
// favourites' expansion, the sections while typing, the hint, the not-found view and its layouts.
Item {
    id: top
    width: 500
    height: 900

    // The main window's help function, recorded; the picker reaches the window by this id.
    QtObject {
        id: tovraWindow
        property int helpShown: 0
        function showContactSearchResultsHelp() { helpShown += 1; }
    }

    // A picker of its own for each case: look-ups left open by one case must not answer in the next.
    Component {
        id: pickerComponent
        SearchableContactList {
            width: 400
            height: 800
            model: People.directoryModel
            selectable: true
        }
    }

    property var picker: null

    ListModel { id: nobody }

    ConnectionProbe { id: probe }

    WarningWatch { id: warnings }

    SignalSpy { id: picks; signalName: "contactSelected" }

    TestCase {
        id: test
        name: "SearchableContactList"
        when: windowShown

        function initTestCase() {
            verify(People.ready, People.errorText);
            tovraDashboardData.myUserId = People.myUserId;
            warnings.start();
        }

        function cleanupTestCase() { warnings.stop(); }

        function init() {
            verify(People.reset(), People.errorText);
            picker = createTemporaryObject(pickerComponent, top);
            verify(picker !== null);
            picks.target = picker;
            environmentMgr.requireTransitiveTrust = false;
            environmentMgr.verificationMode = 1;
            usernameValidatorHelper.clear();
            tovraWindow.helpShown = 0;
            picks.clear();
        }

        function cleanup() {
            environmentMgr.requireTransitiveTrust = false;
            environmentMgr.verificationMode = 1;
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function part(name) {
            var item = findChild(picker, name);
            verify(item !== null, "no " + name);
            return item;
        }

        // Types as the editor does, and waits for the directory list to show `rows` rows.
        function type(text, rows) {
            picker.filterQueryText = text;
            picker.noSearchResults = false;
            var lv = part("directoryListView").lvMembers;
            if (rows !== undefined)
                tryCompare(lv, "count", rows);
            lv.forceLayout();
            if (lv.count > 0)
                tryVerify(function () { return lv.currentItem !== null; }, TimeScale.scaledMs(5000), "current row");
        }

        function test_returnRules_data() {
            return [
                { tag: "empty text does nothing", text: "", rows: 10, pick: "", lookUp: [] },
                { tag: "one row, same name: picked", text: "anna", rows: 1, pick: "anna", lookUp: [] },
                { tag: "one row, other letter case: looked up", text: "Anna", rows: 1, pick: "", lookUp: ["Anna"] },
                { tag: "no row: looked up", text: "nobody.here", rows: 0, pick: "", lookUp: ["nobody.here"] },
                { tag: "several rows: looked up", text: "a", rows: 7, pick: "", lookUp: ["a"] },
                { tag: "row name only part of the text: looked up", text: "ann", rows: 1, pick: "", lookUp: ["ann"] },
            ];
        }

        function test_returnRules(data) {
            type(data.text, data.rows);
            picker.handleReturnPressed();
            compare(picks.count, data.pick === "" ? 0 : 1);
            if (data.pick !== "") {
                compare(picks.signalArguments[0][0], data.pick);
                compare(picks.signalArguments[0][1], People.hashOf(data.pick));
                compare(picks.signalArguments[0][2], false);
            }
            compare(usernameValidatorHelper.checked, data.lookUp);
        }

        function test_returnFollowsThePickRule_data() {
            return [
                { tag: "pending user, strict network: nothing", name: "kemal", trust: true, mode: 0, picked: false },
                { tag: "failed user, strict network: nothing", name: "hiro", trust: true, mode: 0, picked: false },
                { tag: "verified user, strict network", name: "jonas", trust: true, mode: 0, picked: true },
                { tag: "pending user, verification optional", name: "kemal", trust: true, mode: 1, picked: true },
            ];
        }

        function test_returnFollowsThePickRule(data) {
            environmentMgr.requireTransitiveTrust = data.trust;
            environmentMgr.verificationMode = data.mode;
            type(data.name, 1);
            picker.handleReturnPressed();
            compare(picks.count, data.picked ? 1 : 0);
            // An exact match is never looked up, picked or not.
            compare(usernameValidatorHelper.checked, []);
        }

        function test_returnOnServerHit() {
            People.setSearchHits([{ userName: "zoe.remote", fullName: "Zoe Remote" }]);
            type("zoe.remote", 1);
            picker.handleReturnPressed();
            compare(picks.count, 1);
            compare(picks.signalArguments[0][0], "zoe.remote");
            compare(picks.signalArguments[0][1], People.hashOf("zoe.remote"));
            compare(picks.signalArguments[0][2], true);
            // A click on the same row says the same.
            var row = part("directoryListView").lvMembers.currentItem;
            mouseClick(row, row.width - 100, row.height / 2);
            compare(picks.count, 2);
            compare(picks.signalArguments[1], picks.signalArguments[0]);
        }

        function test_lookUpThenPick() {
            type("newbie", 0);
            picker.handleReturnPressed();
            compare(usernameValidatorHelper.checked, ["newbie"]);
            verify(People.addContact("newbie", "New", "Person"));
            usernameValidatorHelper.answerAdded("newbie");
            compare(picker.noSearchResults, false);
            type("newbie", 1);
            picker.handleReturnPressed();
            compare(picks.count, 1);
            compare(picks.signalArguments[0][0], "newbie");
            compare(picks.signalArguments[0][2], false);
            compare(usernameValidatorHelper.checked, ["newbie"]);
        }

        function test_lookUpAnswers_data() {
            return [
                { tag: "not found, this screen's", typed: "Nobody", answer: "notFound", name: "nobody", shade: true },
                { tag: "not found, another screen's", typed: "Nobody", answer: "notFound", name: "someone.else", shade: false },
                { tag: "not found, nothing asked here", typed: "", answer: "notFound", name: "nobody", shade: false },
                { tag: "not migrated", typed: "oldie", answer: "notMigrated", name: "oldie", shade: false },
                { tag: "added", typed: "found", answer: "added", name: "found", shade: false },
            ];
        }

        function test_lookUpAnswers(data) {
            type(data.typed);
            picker.handleReturnPressed();
            if (data.answer === "notFound")
                usernameValidatorHelper.answerNotFound(data.name);
            else if (data.answer === "notMigrated")
                usernameValidatorHelper.answerNotMigrated(data.name);
            else
                usernameValidatorHelper.answerAdded(data.name);
            compare(picker.noSearchResults, data.shade);
            compare(part("shade").visible, data.shade);
            compare(part("scrollView").visible, !data.shade);
        }

        function test_eachLookUpAnsweredOnce() {
            type("nobody", 0);
            picker.handleReturnPressed();
            usernameValidatorHelper.answerAdded("nobody");
            // The one look-up is answered: a late second answer is not this screen's.
            usernameValidatorHelper.answerNotFound("nobody");
            compare(picker.noSearchResults, false);
            picker.handleReturnPressed();
            usernameValidatorHelper.answerNotFound("nobody");
            compare(picker.noSearchResults, true);
        }

        function test_whyLinkOpensHelp() {
            type("nobody", 0);
            picker.handleReturnPressed();
            usernameValidatorHelper.answerNotFound("nobody");
            var link = part("bobLink");
            tryVerify(function () { return link.width > 0; });
            mouseClick(link, link.width / 2, link.height / 2);
            compare(tovraWindow.helpShown, 1);
        }

        function test_favourites_data() {
            return [
                { tag: "two: no expansion", more: false },
                { tag: "three: two rows, expands to three", more: true },
            ];
        }

        function test_favourites(data) {
            if (!data.more)
                verify(People.setFavorite("carla", false));
            var favorites = part("favorites");
            var header = part("favoritesHeader");
            var button = part("favouritesExpandButton");
            tryCompare(favorites.lvMembers, "count", data.more ? 3 : 2);
            compare(favorites.height, 112);
            // The list's content height follows its rows once it has laid them out.
            tryCompare(button, "visible", data.more);
            compare(header.enabled, data.more);
            // Under the recents' caption, strip and separator once the column has placed it.
            tryCompare(header, "y", 40 + 105 + 1);
            mouseClick(header, 40, header.height / 2);
            compare(header.expanded, data.more);
            compare(favorites.height, data.more ? 168 : 112);
            if (!data.more)
                return;
            verify(String(button.source).endsWith("ic_cell_close.svg"));
            // Typing and deleting collapses them again.
            picker.filterQueryText = "a";
            picker.filterQueryText = "";
            compare(header.expanded, false);
            compare(favorites.height, 112);
            verify(String(button.source).endsWith("ic_cell_open.svg"));
        }

        function test_typingHidesRecentsAndFavourites() {
            var recents = part("recents");
            var favorites = part("favorites");
            tryVerify(function () { return recents.visible && favorites.visible; });
            compare(part("recentsHeader").visible, true);
            var column = part("column");
            var directory = part("directoryListView").lvMembers;
            // Recents and favourites ride above the rows as the list's header.
            compare(column.height, 40 + 105 + 1 + 40 + 112);
            compare(column.parent, directory.headerItem);
            compare(directory.headerItem.height, column.height);
            type("jo", 1);
            compare(recents.visible, false);
            compare(favorites.visible, false);
            compare(part("recentsHeader").visible, false);
            compare(part("favoritesHeader").visible, false);
            compare(column.height, 0);
            compare(directory.headerItem.height, 0);
            type("", 10);
            tryVerify(function () { return recents.visible && favorites.visible; });
        }

        // Only the rows in sight are made: a directory of thousands must not make thousands.
        function test_onlyRowsInSightAreMade() {
            picker.height = 200;
            type("a", 7);
            var lv = part("directoryListView").lvMembers;
            verify(lv.contentHeight > lv.height);
            verify(lv.itemAtIndex(0) !== null);
            compare(lv.itemAtIndex(6), null);
            lv.positionViewAtEnd();
            lv.forceLayout();
            verify(lv.itemAtIndex(6) !== null);
            compare(lv.itemAtIndex(0), null);
            // New text scrolls back to the top, above the recents that come back with it.
            type("", 10);
            tryVerify(function () { return lv.headerItem.height > 0; });
            tryVerify(function () { return lv.contentY === -lv.headerItem.height; }, TimeScale.scaledMs(5000),
                      "header in sight");
        }

        function test_recentsLineUpWithTheirCaption() {
            var recents = part("recents");
            tryVerify(function () { return recents.visible; });
            compare(recents.x, 30 - 21.5);
        }

        function test_hint_data() {
            return [
                { tag: "empty directory, nothing typed", empty: true, text: "", hint: true, shade: false },
                { tag: "empty directory, text typed", empty: true, text: "x", hint: false, shade: false },
                { tag: "no matching rows, no answer yet", empty: false, text: "qqqq", hint: false, shade: false },
                { tag: "rows", empty: false, text: "", hint: false, shade: false },
            ];
        }

        function test_hint(data) {
            if (data.empty)
                picker.model = nobody;
            type(data.text);
            compare(part("shadeNoContacts").visible, data.hint);
            compare(part("shade").visible, data.shade);
            compare(part("noContactsLabel").text, "SEARCH ABOVE FOR SOMEONE");
        }

        function test_notFoundLayouts() {
            var shade = part("shade");
            var bob = part("sadBob");
            var text = part("bobText");
            // No room for layout 2: 33 + 223 + 28 + 34 + link + 10 is more than 330.
            picker.height = 330;
            type("nobody", 0);
            picker.handleReturnPressed();
            usernameValidatorHelper.answerNotFound("nobody");
            verify(shade.visible);
            compare(bob.anchors.topMargin, 9);
            compare(text.anchors.topMargin, 8);
            compare(bob.sourceSize.width, 212);
            compare(bob.sourceSize.height, 205);
            // Taller: past the layout-2 test with its 20 allowance (B is now 205), short of layout 1's.
            picker.height = 380;
            compare(bob.anchors.topMargin, 33);
            compare(text.anchors.topMargin, 28);
            compare(bob.sourceSize.width, 232);
            picker.height = 800;
            compare(bob.anchors.topMargin, 75);
            compare(text.anchors.topMargin, 48);
        }

        function test_hostileNamesShowLiterally() {
            var picture = "<img src=\"http://127.0.0.1:" + probe.port + "/p.png\">";
            verify(People.setNames("jonas", picture, "<b>Klein</b>"));
            verify(People.setFavorite("jonas", true));
            verify(People.setLastActive("jonas", 60));
            type("jonas", 1);
            var row = part("directoryListView").lvMembers.currentItem;
            compare(findChild(row, "nameText").text, picture + " <b>Klein</b>");
            type("", 10);
            waitForRendering(top);
            wait(0);
            compare(probe.connections, 0);
        }
    }
}
