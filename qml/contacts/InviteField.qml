import QtQuick 2.9
import "../widgets"
import "../style.js" as TovraStyle

// The entry field at the top of an invitation panel; its placeholder darkens while it has the focus.
StandardLineEdit {
    anchors.top: parent.top
    anchors.topMargin: 0
    anchors.horizontalCenter: parent.horizontalCenter
    color: "transparent"
    fontSize: TovraStyle.zoom(15)
    placeHolderTextColor: "#666666"

    onTextFieldFocusChanged: placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray
                                                                  : TovraStyle.lighterGray
}
