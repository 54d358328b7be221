import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import com.tovra.models 1.0
import "qrc:/editor"

// The contacts list view and the recents strip over the program's user directory model on the
// people fixture: rows per directory type, heights with and without a limit, section headings,
// the signed-in user left out, the query, search hits and the strip's width and margins.
Item {
    id: top
    width: 600
    height: 900

    // A list of its own for each case, its type given at creation as its hosts give it.
    Component {
        id: listComponent
        ContactsListView {
            width: 500
            sourceModel: People.directoryModel
        }
    }

    property var list: null

    Item {
        id: stripHolder
        y: 700
        width: 600
        height: 105

        HorizontalContactsListView {
            id: strip
            sourceModel: People.directoryModel
            dirType: SortedDirectoryModel.RECENTS
        }
    }

    WarningWatch { id: warnings }

    SignalSpy { id: picks; signalName: "contactSelected" }
    SignalSpy { id: stripPicks; target: strip; signalName: "contactSelected" }

    TestCase {
        id: test
        name: "ContactLists"
        when: windowShown

        function initTestCase() {
            verify(People.ready, People.errorText);
            tovraDashboardData.myUserId = People.myUserId;
            warnings.start();
        }

        function cleanupTestCase() { warnings.stop(); }

        function init() {
            verify(People.reset(), People.errorText);
            top.list = null;
            strip.limit = -1;
            strip.selectable = false;
            stripHolder.width = 600;
            environmentMgr.requireTransitiveTrust = false;
            environmentMgr.verificationMode = 1;
            picks.clear();
            stripPicks.clear();
        }

        function cleanup() {
            environmentMgr.requireTransitiveTrust = false;
            environmentMgr.verificationMode = 1;
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function makeList(props) {
            top.list = createTemporaryObject(listComponent, top, props || {});
            verify(top.list !== null);
            picks.target = top.list;
            return top.list;
        }

        // The user names of the rows, in order, once the view has laid them out.
        function rowNames(view) {
            var lv = view.lvMembers;
            lv.forceLayout();
            var names = [];
            for (var i = 0; i < lv.count; ++i) {
                var item = lv.itemAtIndex(i);
                names.push(item ? item.currentEmail : "?");
            }
            return names;
        }

        function rowOf(view, name) {
            var lv = view.lvMembers;
            lv.forceLayout();
            for (var i = 0; i < lv.count; ++i) {
                var item = lv.itemAtIndex(i);
                if (item && item.currentEmail === name)
                    return item;
            }
            return null;
        }

        function test_rowsAndSections_data() {
            return [
                { tag: "all: letters and Other, blocked and self left out", type: SortedDirectoryModel.ALL,
                  rows: ["anna", "bruno", "carla", "dmitri", "elif", "hiro", "ines", "jonas", "kemal", "8ball"], sections: 10 },
                { tag: "favourites without headings", type: SortedDirectoryModel.FAVORITES,
                  rows: ["anna", "bruno", "carla"], sections: 0 },
                { tag: "recents without headings, most recent first", type: SortedDirectoryModel.RECENTS,
                  rows: ["anna", "bruno", "dmitri", "elif"], sections: 0 },
                { tag: "blocked with headings", type: SortedDirectoryModel.BLOCKED,
                  rows: ["frank", "greta"], sections: 2 },
            ];
        }

        function test_rowsAndSections(data) {
            var list = makeList({ dirType: data.type });
            tryCompare(list.lvMembers, "count", data.rows.length);
            compare(rowNames(list), data.rows);
            compare(list.lvMembers.contentHeight, data.rows.length * 56 + data.sections * 30);
            compare(list.height, list.lvMembers.contentHeight);
        }

        function test_limit_data() {
            return [
                { tag: "two of five favourites", limit: 2, height: 112 },
                { tag: "no limit", limit: -1, height: 280 },
                { tag: "zero", limit: 0, height: 0 },
                { tag: "more than there are", limit: 9, height: 280 },
            ];
        }

        function test_limit(data) {
            verify(People.setFavorite("dmitri", true));
            verify(People.setFavorite("jonas", true));
            var list = makeList({ dirType: SortedDirectoryModel.FAVORITES, limit: data.limit });
            tryCompare(list.lvMembers, "count", 5);
            compare(list.lvMembers.contentHeight, 280);
            compare(list.lvMembers.height, data.height);
            compare(list.height, data.height);
        }

        function test_headingsCountAgainstLimit() {
            // Two rows' height holds the heading "A", anna and part of the heading "B".
            var list = makeList({ limit: 2 });
            tryCompare(list.lvMembers, "count", 10);
            list.lvMembers.forceLayout();
            compare(list.height, 112);
            compare(list.lvMembers.itemAtIndex(0).y, 30);
            compare(list.lvMembers.itemAtIndex(1).y, 30 + 56 + 30);
        }

        function test_signedInUserNeverListed_data() {
            return [
                { tag: "all", type: SortedDirectoryModel.ALL, query: "" },
                { tag: "all, her name typed", type: SortedDirectoryModel.ALL, query: "ali" },
                { tag: "no type", type: SortedDirectoryModel.NOT_SET, query: "" },
                { tag: "recents", type: SortedDirectoryModel.RECENTS, query: "" },
            ];
        }

        function test_signedInUserNeverListed(data) {
            verify(People.setLastActive(People.myUserId, 60));
            var list = makeList({ dirType: data.type, query: data.query });
            list.lvMembers.forceLayout();
            verify(rowNames(list).indexOf(People.myUserId) < 0, rowNames(list).join(","));
            compare(rowOf(list, People.myUserId), null);
        }

        function test_queryIgnoresCase_data() {
            return [
                { tag: "small letters", query: "nna" },
                { tag: "capitals", query: "NNA" },
                { tag: "mixed", query: "nNa" },
            ];
        }

        function test_queryIgnoresCase(data) {
            var list = makeList({ query: data.query });
            tryCompare(list.lvMembers, "count", 1);
            compare(rowNames(list), ["anna"]);
        }

        function test_searchHitsShownWhateverTheQuery() {
            People.setDefaultSearchHits();
            var list = makeList({ query: "nothing like it" });
            tryCompare(list.lvMembers, "count", 2);
            var names = rowNames(list);
            verify(names.indexOf("zoe.remote") >= 0 && names.indexOf("yara.remote") >= 0, names.join(","));
            People.clearSearchHits();
            tryCompare(list.lvMembers, "count", 0);
        }

        function test_picksFollowSelectable_data() {
            return [
                { tag: "selectable", sel: true, picks: 1 },
                { tag: "not selectable", sel: false, picks: 0 },
            ];
        }

        function test_picksFollowSelectable(data) {
            People.setDefaultSearchHits();
            var list = makeList({ selectable: data.sel });
            tryCompare(list.lvMembers, "count", 12);
            var row = rowOf(list, "zoe.remote");
            verify(row !== null);
            compare(row.selectable, data.sel);
            mouseClick(row, row.width - 100, row.height / 2);
            compare(picks.count, data.picks);
            if (data.picks) {
                compare(picks.signalArguments[0][0], "zoe.remote");
                compare(picks.signalArguments[0][1], People.hashOf("zoe.remote"));
                compare(picks.signalArguments[0][2], true);
            }
        }

        function test_rowsFollowTheStore() {
            var list = makeList({ dirType: SortedDirectoryModel.BLOCKED });
            tryCompare(list.lvMembers, "count", 2);
            verify(People.setBlocked("anna", true));
            tryCompare(list.lvMembers, "count", 3);
            compare(rowNames(list)[0], "anna");
        }

        function test_stripWidth_data() {
            return [
                { tag: "four recents", more: 0, limit: -1, width: 340 },
                { tag: "seven recents, limit 5", more: 3, limit: 5, width: 425 },
                { tag: "two recents (one of them new)", less: 2, limit: 5, width: 170 },
            ];
        }

        function test_stripWidth(data) {
            var extra = ["jonas", "kemal", "hiro"];
            for (var i = 0; i < (data.more || 0); ++i)
                verify(People.setLastActive(extra[i], 3600 * (i + 1)));
            if (data.less) {
                verify(People.setLastActive("dmitri", -1));
                verify(People.setLastActive("bruno", -1));
            }
            strip.limit = data.limit;
            tryCompare(strip.lvMembers, "width", data.width);
            compare(strip.width, data.width);
            compare(strip.height, 105);
        }

        function test_stripNarrowParent() {
            stripHolder.width = 200;
            tryCompare(strip.lvMembers, "width", 340);
            compare(strip.width, 200);
        }

        function test_stripMargins() {
            compare(strip.badgeMargin, 21.5);
            compare(strip.labelMargin, 21.5);
            compare(strip.margin, 21.5);
        }

        function test_stripPicks_data() {
            return [
                { tag: "pending on a strict network", name: "bruno", picks: 0 },
                { tag: "verified on a strict network", name: "anna", picks: 1 },
            ];
        }

        function test_stripPicks(data) {
            environmentMgr.requireTransitiveTrust = true;
            environmentMgr.verificationMode = 0;
            strip.selectable = true;
            tryCompare(strip.lvMembers, "count", 4);
            strip.lvMembers.forceLayout();
            var item = null;
            for (var i = 0; i < strip.lvMembers.count; ++i) {
                var it = strip.lvMembers.itemAtIndex(i);
                if (it && it.currentEmail === data.name)
                    item = it;
            }
            verify(item !== null);
            mouseClick(item, item.width / 2, item.height / 2);
            compare(stripPicks.count, data.picks);
            if (data.picks)
                compare(stripPicks.signalArguments[0][1], People.hashOf(data.name));
        }
    }
}
