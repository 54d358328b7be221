import QtQuick 2.9
import QtQuick.Controls 2.2
import "../style.js" as TovraStyle

// One line of a StandardMenu: a label, or a 10-unit gap for an empty label. Finds rootPopup,
// theText and theSig in the menu list's delegate context, so it works only as that delegate.
Rectangle {
    id: root

    height: theText !== "" ? TovraStyle.zoom(25) : TovraStyle.zoom(10)
    width: ListView.view ? ListView.view.width : 0
    color: "transparent"

    Text {
        id: mainlabel
        objectName: "mainlabel"
        visible: theText !== ""
        // A line of a menu being rebuilt loses its text before the line goes.
        text: theText !== undefined ? theText : ""
        elide: Text.ElideRight
        font.pointSize: TovraStyle.fontSize(14)
        font.family: TovraStyle.fontName()
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(5)
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(15)
        color: mouseArea.containsMouse ? TovraStyle.tovraOrange : TovraStyle.darkText
    }

    MouseArea {
        id: mouseArea
        objectName: "lineMouseArea"
        anchors.fill: parent
        hoverEnabled: true
        enabled: theText !== ""
        onClicked: {
            rootPopup.menuItemClicked(theSig);
            rootPopup.hideMenu();
        }
    }
}
