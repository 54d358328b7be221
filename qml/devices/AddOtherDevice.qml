import QtQuick 2.9
import "../widgets"

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
TovraDrawer {
    id: root

    signal pushDeviceInfo(string qrCode)
}
