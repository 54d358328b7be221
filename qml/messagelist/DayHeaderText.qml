import QtQuick 2.9
import "../style.js" as TovraStyle

// A day's date over the message list, at the right of its line; without a date it hides.
Text {
    visible: text !== ""
    textFormat: Text.PlainText
    renderType: Text.QtRendering
    color: branding.chatMsgListDateHeaderTextColor
    font.pointSize: TovraStyle.fontSize(13)
    font.family: tovraWindow.fonts.osSemiBold.name
}
