import QtQuick 2.9
import "../widgets"
import "EntryBarTools.js" as EntryBarTools

// The entry bars' emoji picker: above its button and right-aligned to it, closed at first; the
// emoji picked goes into the field.
StandardEmojiPicker {
    id: picker

    property Item field: null

    visible: false
    anchors.bottom: controller ? controller.top : undefined
    anchors.bottomMargin: 10
    anchors.right: controller ? controller.right : undefined
    onEmojiClicked: EntryBarTools.insertEmoji(picker.field, symbol)
}
