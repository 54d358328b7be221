import TovraTestNoSuchModule 1.0
import QtQuick 2.9

// Served in place of the call tile by tst_CallCellFactory: a tile file that cannot be loaded.
Item {}
