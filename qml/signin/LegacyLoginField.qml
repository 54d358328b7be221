import QtQuick 2.15
import QtQuick.Layouts 1.15
import "../style.js" as TovraStyle
import "../widgets"

// A field of the older sign-in screen's column: transparent, in the column's centre.
StandardLineEdit {
    Layout.preferredWidth: TovraStyle.zoom(380)
    Layout.preferredHeight: TovraStyle.zoom(45)
    Layout.alignment: Qt.AlignHCenter
    color: "transparent"
    fontSize: TovraStyle.zoom(15)
}
