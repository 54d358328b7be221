import QtQuick 2.9

// Stand-in for the settings facade: the product-variant flag.
QtObject {
    property bool isMessenger: false
}
