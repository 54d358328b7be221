import QtQuick 2.9

// Account screens behind the window's root functions.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function showNetworkTile(id, name, admin, onNetworkZero) {
        networkTile.networkId = id;
        networkTile.networkName = name;
        networkTile.networkAdmin = admin;
        networkTile.onNetworkZero = onNetworkZero;
        networkTile.show();
    }
}
