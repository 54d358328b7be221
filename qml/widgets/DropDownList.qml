import QtQuick 2.9
import com.tovra.widgets 1.0

// A drop-down's list, laid over the window: each time it shows it places itself under its
// controller.
TransientItem {
    parent: tovraWindow.contentItem
    visible: false
    z: 9999

    onVisibleChanged: {
        var p = tovraWindow.contentItem.mapFromItem(controller, 0, controller.height);
        x = p.x;
        y = p.y;
    }
}
