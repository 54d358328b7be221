import QtQuick 2.9

// Holds an item that is created the first time someone asks for it and kept from then on, so that
// screens nobody opens cost nothing at start. The item becomes a direct child of host, where the
// declared item used to sit.
QtObject {
    id: holder

    property Component component: null
    property Item host: null
    // Properties the item is given as it is made, before it completes (bindings by Qt.binding).
    property var initialProperties: null
    // The item once created; null before.
    readonly property Item item: __item
    property Item __item: null

    // The item, created on the first call.
    function get() {
        if (__item === null && component !== null) {
            var made = initialProperties !== null ? component.createObject(host, initialProperties)
                                                  : component.createObject(host);
            if (made === null)
                console.warn("LazyItem: cannot create: " + component.errorString());
            __item = made;
        }
        return __item;
    }
}
