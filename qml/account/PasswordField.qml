import QtQuick 2.9
import "../style.js" as TovraStyle
import "../widgets"

// A masked password field of the account drawers: transparent, its placeholder darker while the
// field has the focus.
StandardLineEdit {
    width: TovraStyle.zoom(380)
    color: "transparent"
    iconImgFileName: ""
    fontSize: TovraStyle.zoom(15)
    editEchoMode: TextInput.Password
    placeHolderTextColor: TovraStyle.lighterGray

    onTextFieldFocusChanged: placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray : TovraStyle.lighterGray
}
