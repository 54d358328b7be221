import QtQuick 2.15
import QtQuick.Controls 2.15
import com.tovra.models 1.0
import "../widgets"
import "../style.js" as TovraStyle

// The members of the open conversation offered for a mention, above the message field's caret.
// It never takes the focus and decides nothing about the text: the field opens, filters, places
// and closes it, passes Up and Down on and asks for the current member on Return.
Rectangle {
    id: root

    property int maxVisibleItems: 15
    property alias query: filterModel.query
    readonly property bool popupOpen: visible
    property var model: filterModel

    signal memberSelected(string membername, int index)

    visible: false
    clip: true
    width: TovraStyle.zoom(300)
    color: TovraStyle.pureWhite
    border.color: TovraStyle.darkerGray
    border.width: TovraStyle.zoom(2)
    radius: TovraStyle.zoom(4)

    onMemberSelected: atMentionList.currentIndex = index

    SortedDirectoryModel {
        id: filterModel
        sourceModel: atMentionsMembersModel
        dynamicSortFilter: true
    }

    // Whatever lands on the popup stays there: the message list beneath never scrolls or clicks.
    InputCatcher {}

    ListView {
        id: atMentionList
        objectName: "atMentionList"

        property int itemHeight: TovraStyle.zoom(40)

        x: 0
        y: 0
        width: TovraStyle.zoom(300)
        height: itemHeight * (count >= 1 && count <= root.maxVisibleItems ? count : root.maxVisibleItems)
        interactive: height < contentHeight
        boundsBehavior: Flickable.StopAtBounds
        // Rows are made when they come into view: the filter changes them on every key, which
        // would cancel rows made ahead of the scrolling.
        cacheBuffer: 0
        model: root.model
        clip: true
        delegate: AtMentionListItem {
            onMemberSelected: root.memberSelected(membername, index)
        }

        ScrollBar.vertical: ScrollBar {
            id: control
            objectName: "scrollBar"
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            anchors.rightMargin: 4
            orientation: Qt.Vertical
            implicitWidth: 12
            policy: ScrollBar.AlwaysOn
            visible: atMentionList.height < atMentionList.contentHeight
            contentItem: Item {
                implicitWidth: 12
                Rectangle {
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 3
                    radius: 3
                    color: TovraStyle.darkerGray
                }
            }
        }
    }

    function open() {
        query = "";
        visible = true;
        update();
    }

    function updatePos(x, y) {
        root.x = x;
        root.y = y;
        update();
    }

    // Fits the height to the rows and makes the first one current; hides when none is left.
    function update() {
        var count = atMentionList.count;
        if (count > 0) {
            atMentionList.currentIndex = 0;
            root.height = atMentionList.itemHeight * Math.min(count, maxVisibleItems);
        } else {
            visible = false;
        }
    }

    function close() {
        visible = false;
        query = "";
    }

    function incrementList() {
        if (visible)
            atMentionList.incrementCurrentIndex();
    }

    function decrementList() {
        if (visible)
            atMentionList.decrementCurrentIndex();
    }

    function currentListItem() {
        if (!visible || atMentionList.currentIndex < 0 || !atMentionList.currentItem)
            return undefined;
        return atMentionList.currentItem.mentionName();
    }
}
