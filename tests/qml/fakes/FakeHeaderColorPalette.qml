import QtQuick 2.9

// Stand-in for the header colour palette used by the call-window look of the popup menus.
QtObject {
    property string primaryColor4: "#4A4A4A"
    property string primaryColor6: "#7A7A7A"
}
