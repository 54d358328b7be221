import QtQuick 2.9
import QtQuick.Controls 2.2
import com.tovra.widgets 1.0
import "../widgets"
import "../convolist"
import "../style.js" as TovraStyle

// The message search beside the main view: its field, buttons and results.
Rectangle {
    id: searchPanel

    // The parts the window's feature roots and its other files reach.
    property alias searchInput: searchInput
    property alias searchPanelTransientItem: searchPanelTransientItem

    property bool starSearchOn: false

    anchors.left: messageView.right
    y: 0
    width: messageView.leftSide.width
    height: tovraWindow.height
    color: TovraStyle.pureWhite

    TransientItem {
        id: searchPanelTransientItem
        objectName: "searchPanelTransientItem"

        property string prevOverlayColor: ""

        anchors.fill: parent
        visible: false
        controller: messageView.header.magnifyingGlassSpacer

        onVisibleChanged: {
            if (visible) {
                prevOverlayColor = tovraWindow.rightSideOverlay.color;
                tovraWindow.rightSideOverlay.color = TovraStyle.pureBlack;
                tovraWindow.rightSideOverlay.visible = true;
            } else {
                messageView.header.searchExpanded = false;
                tovraWindow.rightSideOverlay.color = prevOverlayColor;
                tovraWindow.rightSideOverlay.visible = false;
            }
        }
    }

    Rectangle {
        id: verticalDivider
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: TovraStyle.zoom(1)
        color: TovraStyle.searchResultSepColor
    }

    Column {
        id: searchPanelColumn
        anchors.fill: parent
        anchors.leftMargin: verticalDivider.width
        topPadding: messageView.header.anchors.topMargin
        spacing: 0

        Rectangle {
            id: searchPanelHeader
            height: messageView.header.height
            width: searchPanelColumn.width
            color: TovraStyle.pureWhite

            Rectangle {
                anchors.fill: parent
                anchors.topMargin: TovraStyle.zoom(10)
                anchors.bottomMargin: TovraStyle.zoom(10)
                anchors.leftMargin: TovraStyle.zoom(13)
                anchors.rightMargin: TovraStyle.zoom(13)
                radius: 4
                border.width: 1
                border.color: TovraStyle.lighterGray

                Image {
                    id: searchCloseButton
                    objectName: "searchCloseButton"
                    anchors.left: parent.left
                    anchors.leftMargin: TovraStyle.zoom(10)
                    anchors.verticalCenter: parent.verticalCenter
                    source: "qrc:/images/icon_search_grey_small.svg"
                    sourceSize.width: 18
                    sourceSize.height: 18
                    smooth: true

                    MouseArea {
                        anchors.fill: parent
                        onClicked: messageView.header.searchExpanded = false
                    }
                }

                TextField {
                    id: searchInput
                    objectName: "searchInput"
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: searchCloseButton.right
                    anchors.leftMargin: TovraStyle.zoom(8)
                    anchors.right: searchResetButton.left
                    anchors.rightMargin: TovraStyle.zoom(8)
                    horizontalAlignment: TextInput.AlignLeft
                    font.pointSize: TovraStyle.fontSize(15)
                    font.family: fonts.osReg.name
                    color: TovraStyle.darkText
                    placeholderText: qsTr("Search")
                    background: Item {}

                    onTextChanged: {
                        if (messageView.header.searchExpanded)
                            searchPanel.startChosenSearch();
                    }
                    onAccepted: {
                        searchPanel.startChosenSearch();
                        searchResultsTable.forceActiveFocus();
                    }
                    Keys.onPressed: {
                        if (event.key === Qt.Key_Escape && messageView.header.searchExpanded) {
                            event.accepted = true;
                            messageView.header.searchExpanded = false;
                        }
                    }

                    AnimatedImage {
                        id: busy
                        objectName: "busy"
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.right: parent.right
                        anchors.rightMargin: TovraStyle.zoom(2)
                        width: TovraStyle.zoom(20)
                        height: TovraStyle.zoom(20)
                        source: "qrc:/images/accountspinner.gif"
                        visible: searchModel.searching
                        playing: visible
                    }
                }

                Image {
                    id: searchResetButton
                    objectName: "searchResetButton"
                    anchors.right: parent.right
                    anchors.rightMargin: TovraStyle.zoom(10)
                    anchors.verticalCenter: parent.verticalCenter
                    source: searchInput.text !== "" ? "qrc:/images/icon_close.svg"
                                                    : (searchPanel.starSearchOn ? "qrc:/images/ic_star_mini_on.png"
                                                                                : "qrc:/images/ic_star_mini_off.png")

                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            if (searchInput.text !== "") {
                                searchPanel.starSearchOn = false;
                                searchInput.text = "";
                                return;
                            }
                            searchPanel.starSearchOn = !searchPanel.starSearchOn;
                            if (searchPanel.starSearchOn)
                                runStarSearch();
                            else
                                runSearch(searchInput.text, true);
                        }
                    }
                }
            }
        }

        DividerHeader {
            id: spDividerHeader
            objectName: "spDividerHeader"
            bottomColor: searchResultsTable.color
        }

        SearchResults {
            id: searchResultsTable
            objectName: "searchResultsTable"
            width: searchPanelColumn.width
            height: searchPanelColumn.height - searchPanelHeader.height - searchPanelColumn.spacing
            onSearchResultSelected: messageView.messages.msgsList.goto_msgId(msgID)
        }
    }

    // Star mode with text: starred messages with the text; star mode alone: every starred
    // message; otherwise a plain text search (an empty text empties the hits).
    function startChosenSearch() {
        var t = searchInput.text;
        if (starSearchOn && t.length > 0)
            runStarAndTextSearch(t);
        else if (starSearchOn)
            runStarSearch();
        else
            runSearch(t, true);
    }
}
