import QtQuick 2.9
import QtQuick.Controls 2.2
import com.tovra.models 1.0
import "../window"
import "../style.js" as TovraStyle

// The editor's contact picker: recent contacts, the collapsible favourites and every user that
// matches the typed text, in one scrolling column. A click, or Return on an exact match, reports
// the chosen user; Return on any other text looks it up with the server. An empty directory shows
// a hint, a look-up that finds nobody the not-found view with its "Why?" link.
Rectangle {
    id: root

    property string filterQueryText: ""
    property bool noSearchResults: false
    property bool selectable: false
    property var model: directoryModel
    // The names this screen looked up and has no answer for yet, lower-cased as the answers carry
    // them: the look-up helper is shared, and another screen's answer must not switch this one.
    property var __pending: ({})
    // The recents and the favourites show only while nothing is typed, and only with rows.
    readonly property bool __showRecents: root.filterQueryText === "" && recents.lvMembers.count > 0
    readonly property bool __showFavorites: root.filterQueryText === "" && favorites.lvMembers.count > 0

    signal contactSelected(string userName, string hashKey, bool isServerContact)

    color: "white"

    onFilterQueryTextChanged: scrollToStart()

    Fonts {
        id: fonts
    }

    // The directory list scrolls itself, so that only the rows in sight are made; the recents and
    // the favourites ride above its rows as its header.
    Item {
        id: scrollView
        objectName: "scrollView"
        anchors.fill: parent
        visible: !root.noSearchResults

        ContactsListView {
            id: directoryListView
            objectName: "directoryListView"
            anchors.fill: parent
            scrolls: true
            sourceModel: root.model
            dirType: SortedDirectoryModel.ALL
            query: root.filterQueryText
            selectable: root.selectable
            onContactSelected: root.contactSelected(userName, hashKey, isServerContact)
            header: Item {
                width: directoryListView.width
                height: column.height
                Component.onCompleted: column.parent = this
            }
        }
    }

    // Lent to the list's header once the list makes it.
    Column {
        id: column
        objectName: "column"
        width: directoryListView.width
        height: (root.__showRecents ? recentsHeader.height + recents.height + 1 : 0)
                + (root.__showFavorites ? favoritesHeader.height + favorites.height : 0)

        Rectangle {
            id: recentsHeader
            objectName: "recentsHeader"

            property real textMargin: TovraStyle.zoom(30)

            width: column.width
            height: 40
            color: "white"
            visible: root.__showRecents

            Text {
                id: recentsHeaderText
                objectName: "recentsHeaderText"
                anchors.left: parent.left
                anchors.leftMargin: recentsHeader.textMargin
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Recents")
                color: "#595959"
                font.pointSize: TovraStyle.fontSize(14)
                font.family: fonts.osReg.name
            }
        }

        Item {
            width: column.width
            height: recents.height
            visible: root.__showRecents

            HorizontalContactsListView {
                id: recents
                objectName: "recents"
                anchors.left: parent.left
                anchors.leftMargin: recentsHeader.textMargin - recents.badgeMargin
                sourceModel: root.model
                dirType: SortedDirectoryModel.RECENTS
                limit: 5
                selectable: root.selectable
                onContactSelected: root.contactSelected(userName, hashKey, isServerContact)
            }
        }

        Rectangle {
            objectName: "recentsSeparator"
            width: column.width
            height: 1
            color: "#E6E6E6"
            visible: root.__showRecents
        }

        MouseArea {
            id: favoritesHeader
            objectName: "favoritesHeader"

            property bool expanded: false

            width: column.width
            height: 40
            visible: root.__showFavorites
            enabled: favouritesExpandButton.visible
            onClicked: expanded = !expanded

            Row {
                anchors.fill: parent
                leftPadding: 30
                rightPadding: 30

                Text {
                    objectName: "favoritesCaption"
                    width: favoritesHeader.width - 60 - favouritesExpandButton.width
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Favorites")
                    color: "#595959"
                    font.pointSize: TovraStyle.fontSize(14)
                    font.family: fonts.osReg.name
                }

                Image {
                    id: favouritesExpandButton
                    objectName: "favouritesExpandButton"
                    width: 12
                    height: 12
                    anchors.verticalCenter: parent.verticalCenter
                    fillMode: Image.PreserveAspectFit
                    sourceSize: Qt.size(28, 18)
                    visible: favorites.lvMembers.contentHeight
                             > favorites.lvMembers.itemHeight * favorites.limit
                    source: favoritesHeader.expanded ? "qrc:///images/ic_cell_close.svg"
                                                     : "qrc:///images/ic_cell_open.svg"
                }
            }
        }

        Rectangle {
            objectName: "favoritesSeparator"
            width: column.width
            height: 1
            color: "#E6E6E6"
            visible: root.__showFavorites
        }

        ContactsListView {
            id: favorites
            objectName: "favorites"
            width: column.width
            sourceModel: root.model
            dirType: SortedDirectoryModel.FAVORITES
            limit: favoritesHeader.expanded ? -1 : 2
            selectable: root.selectable
            visible: root.__showFavorites
            onContactSelected: root.contactSelected(userName, hashKey, isServerContact)
        }
    }

    Rectangle {
        id: shadeNoContacts
        objectName: "shadeNoContacts"
        anchors.fill: parent
        color: "transparent"
        visible: directoryListView.lvMembers.count === 0 && root.filterQueryText.length === 0
                 && !root.noSearchResults

        Rectangle {
            id: noContactsIndicator
            objectName: "noContactsIndicator"
            width: 300
            height: 300
            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(75)
            anchors.horizontalCenter: parent.horizontalCenter
            color: "white"
            border.width: 1
            border.color: "#e6e6e6"

            Text {
                id: noContactsLabel
                objectName: "noContactsLabel"
                width: 260
                anchors.top: parent.top
                anchors.topMargin: 45
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                lineHeight: 1.1
                text: "SEARCH ABOVE FOR SOMEONE"
                color: "#3b3b3b"
                font.pointSize: TovraStyle.fontSize(16)
                font.family: fonts.osSemiBold.name
                font.weight: Font.DemiBold
            }

            Image {
                id: decoration
                objectName: "decoration"
                anchors.top: parent.top
                anchors.topMargin: TovraStyle.zoom(137)
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:///images/ic_address_book.svg"
            }
        }
    }

    Rectangle {
        id: shade
        objectName: "shade"

        property real sadBobTopMargin1: TovraStyle.zoom(75)
        property real sadBobTopMargin2: TovraStyle.zoom(33)
        property real sadBobTopMargin3: TovraStyle.zoom(9)
        property real bobTextTopMargin1: TovraStyle.zoom(48)
        property real bobTextTopMargin2: TovraStyle.zoom(28)
        property real bobTextTopMargin3: TovraStyle.zoom(8)

        anchors.fill: parent
        color: "transparent"
        visible: root.noSearchResults

        onVisibleChanged: {
            if (visible)
                root.__layoutNotFound(10, 10);
        }
        onHeightChanged: {
            if (visible)
                root.__layoutNotFound(30, 20);
        }

        Image {
            id: sadBob
            objectName: "sadBob"
            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(75)
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:///images/ic_bob_sad.svg"
        }

        Text {
            id: bobText
            objectName: "bobText"
            anchors.top: sadBob.bottom
            anchors.topMargin: TovraStyle.zoom(48)
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("We can't find that person.")
            color: TovraStyle.darkText
            font.family: "SFUIText"
            font.weight: Font.Light
            font.pointSize: TovraStyle.fontSize(24)
        }

        Text {
            id: bobLink
            objectName: "bobLink"
            anchors.top: bobText.top
            anchors.topMargin: TovraStyle.zoom(34)
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Why?")
            color: TovraStyle.darkText
            font.family: "SFUIText"
            font.pointSize: TovraStyle.fontSize(13)
            font.underline: true

            MouseArea {
                objectName: "bobLinkMouseArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: tovraWindow.showContactSearchResultsHelp()
            }
        }
    }

    Connections {
        target: usernameValidatorHelper
        function onUserNotFound(username) {
            if (root.__answersOurLookUp(username))
                root.noSearchResults = true;
        }
        function onUserAdded(username) { root.__answersOurLookUp(username); }
        function onUserNotMigrated(username) { root.__answersOurLookUp(username); }
    }

    function handleReturnPressed() {
        if (contactsCount() === 1 && root.filterQueryText === currentContactsEmail()) {
            selectCurrentContact();
            return;
        }
        if (root.filterQueryText !== "") {
            var name = root.filterQueryText.toLowerCase();
            root.__pending[name] = (root.__pending[name] || 0) + 1;
            usernameValidatorHelper.checkUser(root.filterQueryText);
        }
    }

    function scrollToStart() {
        directoryListView.lvMembers.positionViewAtBeginning();
        // Again once the header has taken its new height (recents and favourites come and go
        // with the text).
        Qt.callLater(directoryListView.lvMembers.positionViewAtBeginning);
        favoritesHeader.expanded = false;
    }

    function contactsCount() {
        return directoryListView.lvMembers.count;
    }

    function currentContactsEmail() {
        var row = directoryListView.lvMembers.currentItem;
        return row ? row.currentEmail : "";
    }

    // The current row of the directory list, under the same pick rule as a click on it.
    function selectCurrentContact() {
        var row = directoryListView.lvMembers.currentItem;
        if (!row || !row.pickAccepted())
            return;
        root.contactSelected(row.currentEmail, row.currentHash, row.isServerContact === true);
    }

    // True for an answer to a look-up of this screen (one answer per look-up).
    function __answersOurLookUp(username) {
        var name = String(username).toLowerCase();
        if (!(root.__pending[name] > 0))
            return false;
        root.__pending[name] -= 1;
        return true;
    }

    // The first layout whose room test holds: margins first, then the picture's size.
    function __layoutNotFound(allowance1, allowance2) {
        var h = shade.height;
        var b = sadBob.height;
        var l = TovraStyle.zoom(34) + bobLink.height;
        if (h > shade.sadBobTopMargin1 + b + shade.bobTextTopMargin1 + l + TovraStyle.zoom(allowance1)) {
            sadBob.anchors.topMargin = shade.sadBobTopMargin1;
            bobText.anchors.topMargin = shade.bobTextTopMargin1;
            sadBob.sourceSize = Qt.size(TovraStyle.zoom(232), TovraStyle.zoom(223));
        } else if (h > shade.sadBobTopMargin2 + b + shade.bobTextTopMargin2 + l
                   + TovraStyle.zoom(allowance2)) {
            sadBob.anchors.topMargin = shade.sadBobTopMargin2;
            bobText.anchors.topMargin = shade.bobTextTopMargin2;
            sadBob.sourceSize = Qt.size(TovraStyle.zoom(232), TovraStyle.zoom(223));
        } else {
            sadBob.anchors.topMargin = shade.sadBobTopMargin3;
            bobText.anchors.topMargin = shade.bobTextTopMargin3;
            sadBob.sourceSize = Qt.size(TovraStyle.zoom(212), TovraStyle.zoom(205));
        }
    }
}
