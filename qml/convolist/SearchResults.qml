import QtQuick 2.9
import QtQuick.Controls 2.2
import ThumbnailAsyncImage 1.0
import "../style.js" as TovraStyle

// The message search hits of the search panel: conversation, sender, date and time, a star for a
// starred message, up to three lines of the text with the matches marked, and an icon or thumbnail
// for a file. A click opens the hit's conversation, then reports the message to the window.
Rectangle {
    id: root

    signal searchResultSelected(var msgID)

    color: TovraStyle.searchResultBackgroundColor
    radius: 0
    border.width: 0

    // Takes the presses and wheel turns the list leaves, so nothing behind the results reacts.
    MouseArea {
        anchors.fill: parent
        onPressed: root.focus = true
        onWheel: {
        }
    }

    ListView {
        id: listViewSearchResults
        objectName: "listViewSearchResults"

        property int selectedIdx: -1

        anchors.fill: parent
        anchors.topMargin: 0
        clip: true
        model: searchModel
        interactive: contentHeight > height
        cacheBuffer: 10000
        maximumFlickVelocity: 300
        flickDeceleration: 100
        boundsBehavior: Flickable.OvershootBounds

        delegate: Rectangle {
            id: outerResultContentRec
            objectName: "searchResult" + index

            required property int index
            required property var searchtitle
            required property var searchsender
            required property var searchdate
            required property var searchtime
            required property bool isstarred
            required property int fileType
            required property var bodyText
            required property var previewImg
            required property var filepreviewkey
            required property int previewImgWidth
            required property int previewImgHeight

            property bool hovering: false

            width: root.width
            height: bubble.height + bottomSep.height
            color: hovering || listViewSearchResults.selectedIdx == index ? TovraStyle.searchResultSelectedMsgColor
                                                                          : "transparent"

            Rectangle {
                id: bubble
                objectName: "bubble"
                anchors.left: parent.left
                anchors.leftMargin: TovraStyle.zoom(8)
                width: root.width - TovraStyle.zoom(24)
                height: iconLoader.height > resultContent.height ? TovraStyle.zoom(30 + iconLoader.height)
                                                                 : TovraStyle.zoom(30 + resultContent.height)
                color: "transparent"

                Component {
                    id: fileIconComponent
                    Item {
                        width: TovraStyle.zoom(50)
                        height: TovraStyle.zoom(40)
                        Image {
                            id: fileIcon
                            objectName: "fileIcon"
                            x: 0
                            y: 0
                            width: TovraStyle.zoom(40)
                            height: TovraStyle.zoom(40)
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                            source: outerResultContentRec.fileType === 3 ? "qrc:/images/ic_search_voice_memo.svg"
                                                                         : "qrc:/images/ic_search_doc.svg"
                        }
                    }
                }

                Component {
                    id: prevImageComponent
                    ThumbnailAsyncImage {
                        id: previewImage
                        objectName: "previewImage"

                        property real adjHeight: outerResultContentRec.previewImgHeight * maxWidth
                                                 / outerResultContentRec.previewImgWidth

                        key: outerResultContentRec.filepreviewkey
                        source: outerResultContentRec.previewImg
                        width: TovraStyle.zoom(outerResultContentRec.previewImgWidth !== maxWidth
                                               ? maxWidth : outerResultContentRec.previewImgWidth)
                        height: {
                            if (outerResultContentRec.previewImgWidth !== maxWidth)
                                return TovraStyle.zoom(adjHeight > maxHeight ? maxHeight : adjHeight);
                            var h = outerResultContentRec.previewImgHeight;
                            return TovraStyle.zoom(h > maxHeight ? maxHeight : h);
                        }

                        onLoadedChanged: {
                            if (loaded) {
                                busy.playing = false;
                                busy.visible = false;
                            }
                        }

                        AnimatedImage {
                            id: busy
                            objectName: "busy"
                            anchors.centerIn: parent
                            source: "qrc:/images/accountspinner.gif"
                            playing: true
                            visible: true
                        }
                    }
                }

                Component {
                    id: emptyIconComponent
                    Item {
                        width: 0
                        height: 0
                    }
                }

                Loader {
                    id: iconLoader
                    objectName: "iconLoader"
                    anchors.left: parent.left
                    anchors.leftMargin: TovraStyle.zoom(15)
                    anchors.top: parent.top
                    anchors.topMargin: TovraStyle.zoom(20)
                    sourceComponent: {
                        switch (outerResultContentRec.fileType) {
                        case 0:
                            return emptyIconComponent;
                        case 1:
                        case 3:
                            return fileIconComponent;
                        default:
                            return prevImageComponent;
                        }
                    }
                }

                Rectangle {
                    id: resultContent
                    objectName: "resultContent"
                    anchors.left: iconLoader.right
                    anchors.leftMargin: outerResultContentRec.fileType === 0 ? 0 : TovraStyle.zoom(15)
                    anchors.right: parent.right
                    anchors.rightMargin: TovraStyle.zoom(8)
                    anchors.top: parent.top
                    anchors.topMargin: TovraStyle.zoom(16)
                    height: senderText.height + messageContent.height + titleText.height + TovraStyle.zoom(8)
                    color: "transparent"

                    Text {
                        id: titleText
                        objectName: "titleText"
                        anchors.left: parent.left
                        width: parent.width - 35
                        font.family: fonts.osSemiBold.name
                        font.bold: true
                        font.pointSize: TovraStyle.fontSize(12)
                        font.underline: false
                        color: TovraStyle.searchResultRoomColor
                        horizontalAlignment: Text.AlignLeft
                        text: outerResultContentRec.searchtitle === undefined || outerResultContentRec.searchtitle === null
                              ? "" : outerResultContentRec.searchtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }

                    Text {
                        id: senderText
                        objectName: "senderText"
                        anchors.top: titleText.bottom
                        anchors.left: parent.left
                        font.family: fonts.osReg.name
                        font.bold: false
                        font.pointSize: TovraStyle.fontSize(12)
                        color: TovraStyle.searchResultUserColor
                        horizontalAlignment: Text.AlignLeft
                        text: outerResultContentRec.searchsender === undefined || outerResultContentRec.searchsender === null
                              ? "" : outerResultContentRec.searchsender
                        textFormat: Text.PlainText
                    }

                    Text {
                        id: dateText
                        objectName: "dateText"
                        anchors.top: titleText.bottom
                        anchors.right: parent.right
                        font.family: fonts.osReg.name
                        font.bold: false
                        font.pointSize: TovraStyle.fontSize(12)
                        color: TovraStyle.searchResultDateColor
                        horizontalAlignment: Text.AlignLeft
                        text: outerResultContentRec.searchdate + qsTr(" - ") + outerResultContentRec.searchtime
                        textFormat: Text.PlainText
                    }

                    Image {
                        id: star
                        objectName: "star"
                        anchors.right: dateText.right
                        anchors.bottom: dateText.top
                        anchors.bottomMargin: TovraStyle.zoom(3)
                        source: "qrc:/images/ic_star_mini_on.png"
                        visible: outerResultContentRec.isstarred
                    }

                    // Styled on purpose: the model escapes the message and marks the matches.
                    Text {
                        id: messageContent
                        objectName: "messageContent"
                        anchors.top: senderText.bottom
                        anchors.topMargin: TovraStyle.zoom(4)
                        anchors.left: parent.left
                        anchors.right: parent.right
                        font.family: fonts.osReg.name
                        font.bold: false
                        font.pointSize: TovraStyle.fontSize(11)
                        font.italic: outerResultContentRec.fileType !== 0
                        color: TovraStyle.searchResultTextColor
                        textFormat: Text.StyledText
                        horizontalAlignment: Text.AlignLeft
                        text: outerResultContentRec.bodyText === undefined || outerResultContentRec.bodyText === null
                              ? "" : outerResultContentRec.bodyText
                        wrapMode: Text.WordWrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                }

                MouseArea {
                    objectName: "hitMouseArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    onEntered: outerResultContentRec.hovering = true
                    onExited: outerResultContentRec.hovering = false
                    onClicked: {
                        var row = outerResultContentRec.index;
                        listViewSearchResults.selectedIdx = row;
                        convoActivator.activateConvo(searchModel.recID(row));
                        listViewSearchResults.update();
                        root.searchResultSelected(searchModel.msgID(row));
                    }
                }
            }

            Rectangle {
                id: bottomSep
                objectName: "bottomSep"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: TovraStyle.zoom(1)
                color: TovraStyle.searchResultSepColor
            }
        }

        ScrollBar.vertical: ConvoScrollBar {
            id: control
            list: listViewSearchResults
            implicitWidth: TovraStyle.zoom(16)
            leftPadding: TovraStyle.zoom(6)
            rightPadding: TovraStyle.zoom(5)
            handleRadius: 3
        }
    }
}
