import QtQuick 2.9
import QtQuick.Controls 2.1
import QtQuick.Layouts 1.0
import QtGraphicalEffects 1.0
import com.tovra.widgets 1.0
import "../style.js" as TovraStyle

// Small pop-up menu: one line per label, reporting the matching entry of sigs when clicked. The
// user sets labels and sigs, calls init(), places the menu and shows it.
TransientItem {
    id: rootPopup

    property int maxWidth: 10
    property var labels: []
    property var sigs: []

    signal menuItemClicked(string sig)

    width: menuBackground.width
    height: menuBackground.height
    visible: false

    ListModel {
        id: popupModel
    }

    FontMetrics {
        id: fontMetrics
        font.pointSize: TovraStyle.fontSize(14)
        font.family: TovraStyle.fontName()
    }

    Rectangle {
        id: menuBackground
        objectName: "menuBackground"
        width: itemsList.width + TovraStyle.zoom(5)
        height: itemsList.height + TovraStyle.zoom(20)
        color: "white"
        anchors.centerIn: rootPopup
        radius: 8
        border.width: 4
        border.color: TovraStyle.tovraOrange
    }

    ListView {
        id: itemsList
        objectName: "itemsList"
        anchors.centerIn: rootPopup
        height: contentHeight
        width: rootPopup.maxWidth
        interactive: false
        model: popupModel
        delegate: PopupSingleLine {}
    }

    function init() {
        calcMaxWidth();
        createMenuItems();
        rootPopup.visible = false;
    }

    function showMenu() {
        rootPopup.visible = true;
    }

    function hideMenu() {
        rootPopup.visible = false;
    }

    function toggleMenu() {
        if (rootPopup.visible)
            hideMenu();
        else
            showMenu();
    }

    // Labels are measured as the strings they are, markup included; 32 pixels for the margins.
    function calcMaxWidth() {
        maxWidth = 0;
        for (var i = 0; i < labels.length; ++i) {
            var w = fontMetrics.boundingRect(labels[i]).width + 32;
            if (w > maxWidth)
                maxWidth = Math.ceil(w);
        }
    }

    function createMenuItems() {
        popupModel.clear();
        if (labels.length != sigs.length)
            return;
        for (var i = 0; i < labels.length; ++i)
            popupModel.append({ theSig: sigs[i], theText: labels[i] });
    }
}
