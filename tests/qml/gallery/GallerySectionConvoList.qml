import QtQuick 2.9
import QtQuick.Window 2.3
import "qrc:/window"
import "qrc:/convolist"

// The left column: room and conversation rows in every state (active, under the pointer, syncing,
// unread counts, verification pictures, a long and a markup name), the room browse popup open on a
// query, the unread counters alone, and the message search hits of every kind.
Item {
    id: section
    width: 780
    height: 700

    property bool popupShown: false
    readonly property bool statesSet: popupShown

    // Local stand-in of the window: the filter signals reach the sorted views, the popups lie in
    // the window's content as the real ones do.
    Item {
        id: tovraWindow
        property alias fonts: windowFonts
        property alias browseRoomsPopup: roomsPopup
        property alias browseConvosPopup: convosPopup
        property QtObject messageView: QtObject {
            property QtObject header: QtObject { function clearHeader() {} }
            property QtObject messages: QtObject { function forceMsgInputActiveFocus() {} }
        }
        signal browseRoomsFilter(string query)
        signal browseRoomsFiltersClear()
        signal browseConvosFilter(string query)
        signal browseConvosFiltersClear()
        onBrowseRoomsFilter: sortedSecureRoomModel.filterQuerySet(query)
        onBrowseRoomsFiltersClear: sortedSecureRoomModel.filtersClear()
        onBrowseConvosFilter: sortedOneToOneModel.filterQuerySet(query)
        onBrowseConvosFiltersClear: sortedOneToOneModel.filtersClear()
        function hideSendVerificationVideoFor1to1() {}
        function showServerConnectionError() {}
        function showMessageBox(msg, title, buttons, callback) {}
        Fonts { id: windowFonts }
    }

    BrowseConvosPopup {
        id: roomsPopup
        parent: section.Window.window ? section.Window.window.contentItem : section
        z: 10
        isBrowseSecureRooms: true
        onHeightChanged: area.roomList.adjustPopupPosition()
    }

    BrowseConvosPopup {
        id: convosPopup
        parent: section.Window.window ? section.Window.window.contentItem : section
        z: 10
        isBrowseSecureRooms: false
    }

    Column {
        spacing: 10

        Text { text: "ConvoListArea (rows, counters, syncing, verification, popup)"; font.bold: true }

        Row {
            spacing: 20

            Rectangle {
                width: 320
                height: 560
                color: branding.snListAreaBgColor

                ConvoListArea {
                    id: area
                    anchors.fill: parent
                    clip: true
                }
            }

            Column {
                spacing: 10

                Text { text: "UnreadMessageCounter: 5, 10, 999, 1000"; font.bold: true }
                Rectangle {
                    width: 420
                    height: 40
                    color: branding.snListAreaBgColor
                    Row {
                        anchors.centerIn: parent
                        spacing: 12
                        UnreadMessageCounter { unread: 5 }
                        UnreadMessageCounter { unread: 10 }
                        UnreadMessageCounter { unread: 999 }
                        UnreadMessageCounter { unread: 1000 }
                    }
                }

                Text { text: "SearchResults"; font.bold: true }
                SearchResults {
                    width: 420
                    height: 470
                }
            }
        }
    }

    Component.onCompleted: {
        secureRoomModel.clearConvos();
        oneToOneModel.clearConvos();
        searchModel.clear();
        secureRoomModel.addConvo("room-a", "Architecture review", { unread: 5, convoPurpose: "Weekly design talk" });
        secureRoomModel.addConvo("room-b", "Backend team", { isMaster: true });
        secureRoomModel.addConvo("room-c", "All hands, spring planning for the whole company", { unread: 1000 });
        secureRoomModel.addConvo("room-d", "Audit (restoring)", { isStateSynced: false, unread: 2 });
        secureRoomModel.addConvo("room-e", "<b>Launch</b> &amp; party", { unread: 12 });
        oneToOneModel.addConvo("convo-a", "Alex Moreau", { keyVerState: 1, unread: 3 });
        oneToOneModel.addConvo("convo-b", "Kim Tanaka", { keyVerState: 3 });
        oneToOneModel.addConvo("convo-c", "Sam Okafor", { keyVerState: 5, unread: 27 });
        oneToOneModel.addConvo("convo-d", "Alex Moreau, Kim Tanaka, Sam Okafor", { keyVerState: 4 });
        searchModel.addHit("room-a", "m1", { searchtitle: "Architecture review", searchsender: "Alex Moreau",
                                             isstarred: true,
                                             bodyText: "Let's move the <font color=\"#F39200\">design</font> review to Thursday so everyone can read the proposal first." });
        searchModel.addHit("room-b", "m2", { searchtitle: "Backend team", searchsender: "Kim Tanaka",
                                             fileType: 1, bodyText: "PDF - <font color=\"#F39200\">design</font>-notes.pdf" });
        searchModel.addHit("convo-c", "m3", { searchtitle: "Sam Okafor", searchsender: "Sam Okafor",
                                              fileType: 3, bodyText: "Voice Memo - 1:05" });
        searchModel.addHit("room-e", "m4", { searchtitle: "<b>Launch</b> &amp; party", searchsender: "<i>Sam</i>",
                                             bodyText: "&lt;b&gt;not bold&lt;/b&gt; and the <font color=\"#F39200\">design</font>" });
        convoActivator.vgroupID = "room-b";
        marks.start();
    }

    // Once the rows exist: one room under the pointer, the popup open on a query.
    Timer {
        id: marks
        interval: 1
        onTriggered: {
            var rooms = findRow(area.roomList, "secureRoomListView", 0);
            var convos = findRow(area.convoList, "convoListView", 1);
            if (!rooms || !convos) {
                restart();
                return;
            }
            rooms.hoverHighlight = true;
            convos.hoverHighlight = true;
            var field = findNamed(area.roomList, "roomSearchEntry");
            field.text = "a";
            section.popupShown = roomsPopup.visible;
            if (!section.popupShown)
                restart();
        }
    }

    function findNamed(item, name) {
        if (item.objectName === name)
            return item;
        for (var i = 0; i < item.children.length; ++i) {
            var found = findNamed(item.children[i], name);
            if (found)
                return found;
        }
        return null;
    }

    function findRow(list, viewName, index) {
        var view = findNamed(list, viewName);
        return view ? view.itemAtIndex(index) : null;
    }
}
