import QtQuick 2.9

// Stand-in for the branding catalogue: only what the widgets read.
QtObject {
    property string primaryColor: "#F39200"
}
