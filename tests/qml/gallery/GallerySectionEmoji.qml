import QtQuick 2.9
import "qrc:/widgets"

// The emoji picker open (at its first rows and scrolled to its last), and the entry bars' glyphs
// in their resting and hover colours on the bar's own background.
Item {
    id: section
    width: 480
    height: 760

    property bool pickersOpen: false
    readonly property bool statesSet: pickersOpen && scrolled !== null && scrolled.contentY > 0
                                      && scrolled.atYEnd

    property Item scrolled: null

    // The table fills when the picker is complete, which may come after this section's start.
    Connections {
        target: section.scrolled
        function onContentHeightChanged() { section.scrolled.positionViewAtEnd(); }
    }

    Column {
        spacing: 14

        Text { text: "StandardEmojiPicker"; font.bold: true }
        Row {
            spacing: 20
            Item {
                width: atTop.width; height: atTop.height
                StandardEmojiPicker { id: atTop }
            }
            Item {
                width: atEnd.width; height: atEnd.height
                StandardEmojiPicker { id: atEnd }
            }
        }

        Text { text: "Entry bar glyphs (off, on)"; font.bold: true }
        Rectangle {
            width: 460
            height: glyphGrid.height + 24
            color: branding.msgInputContainerBgColor
            border.color: branding.msgInputContainerBorderColor

            Grid {
                id: glyphGrid
                x: 12; y: 12
                columns: 6
                columnSpacing: 26
                rowSpacing: 12
                verticalItemAlignment: Grid.AlignVCenter

                Repeater {
                    model: [
                        ["vmEntryMicBtnImgSrc", "", "vmEntryMicBtn", 24, 24],
                        ["vmEntrySendBtnImgSrc", "", "vmEntrySendBtn", 24, 24],
                        ["msgEntryPaperclipBtnImgSrc", "", "msgEntryPaperclipBtn", 15, 24],
                        ["msgEntryEmojiBtnImgSrc", "", "msgEntryEmojiBtn", 24, 24],
                        ["vmEntryStopRecordBtnImgSrc", "vmEntryStopRecordBtnBgImgSrc", "vmEntryStopRecordBtn", 24, 24],
                        ["vmEntryPlayBtnImgSrc", "vmEntryPlayBtnBgImgSrc", "vmEntryPlayBtn", 26, 26],
                        ["vmEntryPauseBtnImgSrc", "vmEntryPauseBtnBgImgSrc", "vmEntryPauseBtn", 26, 26],
                        ["vmEntryDelRecBtnImgSrc", "vmEntryDelRecBtnBgImgSrc", "vmEntryDelRecBtn", 26, 26]
                    ]
                    Row {
                        spacing: 8
                        LayeredImage {
                            name: branding[modelData[0]]
                            backgroundName: modelData[1] !== "" ? branding[modelData[1]] : ""
                            color: branding[modelData[2] + "OffColor"]
                            backgroundColor: modelData[1] !== "" ? branding[modelData[2] + "OffBgColor"] : "black"
                            width: modelData[3]; height: modelData[4]
                        }
                        LayeredImage {
                            name: branding[modelData[0]]
                            backgroundName: modelData[1] !== "" ? branding[modelData[1]] : ""
                            color: branding[modelData[2] + "OnColor"]
                            backgroundColor: modelData[1] !== "" ? branding[modelData[2] + "OnBgColor"] : "black"
                            width: modelData[3]; height: modelData[4]
                        }
                    }
                }
                StandardIcon { name: "smiley"; width: 25; height: 25; color: "#CCCCCC" }
                StandardIcon { name: "paperclip"; width: 25; height: 25; color: "#CCCCCC" }
            }
        }

        Text { text: "Recording dots, frames 1 to 8"; font.bold: true }
        Rectangle {
            width: 460
            height: dotColumn.height + 16
            color: branding.vmEntryRecordBarBgColor
            border.color: branding.vmEntryRecordBarBorderColor
            Column {
                id: dotColumn
                x: 12; y: 8
                spacing: 4
                Repeater {
                    model: 8
                    Image { source: branding["recDots" + (index + 1) + "ImageSource"] }
                }
            }
        }
    }

    Component.onCompleted: {
        // Made hidden, as the entry bars make them, then shown: only then does a picker watch presses.
        atTop.visible = true;
        atEnd.visible = true;
        scrolled = findGrid(atEnd);
        scrolled.positionViewAtEnd();
        pickersOpen = true;
    }

    function findGrid(item) {
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i];
            if (child.objectName === "emojiGrid")
                return child;
            var found = findGrid(child);
            if (found)
                return found;
        }
        return null;
    }
}
