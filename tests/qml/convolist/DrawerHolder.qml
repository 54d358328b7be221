import QtQuick 2.9

// A drawer made on first use, as the main view's holders make theirs: `item` is null until get().
QtObject {
    id: holder

    property string name
    property var log
    property var item: null

    readonly property Component __drawer: Component {
        QtObject {
            function openDrawer() { holder.log.record("openDrawer|" + holder.name); }
            function closeDrawer() { holder.log.record("closeDrawer|" + holder.name); }
        }
    }

    function get() {
        if (!item)
            item = __drawer.createObject(holder);
        return item;
    }
}
