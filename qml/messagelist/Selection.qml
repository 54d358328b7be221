import QtQuick 2.0

// One text selection over a run of consecutive rows of a list: two points (row, character
// offset), the mouse protocol that builds it, whole-row and select-all, the copy, and the upkeep
// of its rows when the model inserts or removes some. Rows' texts come only through the owner's
// accessors; every change is announced by `modified`.
QtObject {
    id: selection

    property var listModel
    property var headerAccessor
    property var textAccessor
    property bool bottomToTop: false

    readonly property bool isValid: startItemIndex >= 0 && endItemIndex >= 0
                                    && !(startItemIndex === endItemIndex
                                         && startOffset === endOffset)
    property bool isSelecting: false
    property int startItemIndex: -1
    property int startOffset: -1
    property int endItemIndex: -1
    property int endOffset: -1
    property int __anchorItemIndex: -1
    property int __anchorOffset: -1

    signal modified()

    property var connections: Connections {
        target: selection.listModel ? selection.listModel : null
        ignoreUnknownSignals: true

        function onRowsInserted(parent, first, last) {
            selection.__rowsInserted(first, last);
        }

        function onRowsRemoved(parent, first, last) {
            selection.__rowsRemoved(first, last);
        }
    }

    function mousePressed(itemIndex, offset) {
        if (itemIndex < 0)
            deselect();
        else
            __beginMouseSelection(itemIndex, offset);
    }

    function mouseMoved(itemIndex, offset) {
        if (itemIndex >= 0 && isSelecting)
            __updateMouseSelection(itemIndex, offset);
    }

    function mouseReleased(itemIndex, offset) {
        if (isSelecting)
            __endMouseSelection();
    }

    function mouseDoubleClicked(itemIndex) {
        selectEntireItem(itemIndex);
    }

    function deselect() {
        endItemIndex = -1;
        startItemIndex = -1;
        __anchorItemIndex = -1;
        endOffset = -1;
        startOffset = -1;
        __anchorOffset = -1;
        isSelecting = false;
        modified();
    }

    function selectEntireItem(itemIndex) {
        endItemIndex = itemIndex;
        startItemIndex = itemIndex;
        __anchorItemIndex = itemIndex;
        startOffset = 0;
        __anchorOffset = 0;
        endOffset = -1;
        modified();
    }

    function selectAllItems() {
        var n = listModel ? listModel.rowCount() : 0;
        if (n <= 0)
            return;
        startItemIndex = 0;
        __anchorItemIndex = 0;
        endItemIndex = n - 1;
        startOffset = 0;
        __anchorOffset = 0;
        endOffset = -1;
        modified();
    }

    function copyToClipboard() {
        if (!isValid)
            return;
        var text = "";
        if (startItemIndex !== endItemIndex) {
            for (var i = startItemIndex; i <= endItemIndex; ++i) {
                var item = "";
                if (headerAccessor)
                    item += headerAccessor(i) + "\n";
                if (textAccessor)
                    item += textAccessor(i);
                if (bottomToTop) {
                    if (i !== startItemIndex)
                        item += "\n\n";
                    text = item + text;
                } else {
                    if (i !== endItemIndex)
                        item += "\n\n";
                    text = text + item;
                }
            }
        } else if (textAccessor) {
            var whole = String(textAccessor(startItemIndex));
            var from = __clamp(startOffset, whole.length);
            var to = endOffset === -1 ? whole.length : __clamp(endOffset, whole.length);
            if (from > to) {
                var swap = from;
                from = to;
                to = swap;
            }
            text = whole.substring(from, to);
        }
        if (text.length > 0)
            clipboard.setText(text);
    }

    function __clamp(bound, length) {
        return bound < 0 ? 0 : (bound > length ? length : bound);
    }

    function __beginMouseSelection(itemIndex, offset) {
        isSelecting = true;
        endItemIndex = itemIndex;
        startItemIndex = itemIndex;
        __anchorItemIndex = itemIndex;
        endOffset = offset;
        startOffset = offset;
        __anchorOffset = offset;
        modified();
    }

    function __updateMouseSelection(itemIndex, offset) {
        var pointFirst = itemIndex > __anchorItemIndex
                || (itemIndex === __anchorItemIndex && offset >= __anchorOffset);
        var sItem = pointFirst ? __anchorItemIndex : itemIndex;
        var sOffset = pointFirst ? __anchorOffset : offset;
        var eItem = pointFirst ? itemIndex : __anchorItemIndex;
        var eOffset = pointFirst ? offset : __anchorOffset;
        if (sItem === eItem && sOffset === eOffset) {
            sItem = sOffset = eItem = eOffset = -1;
        } else {
            var across = sItem !== eItem;
            if (sOffset === -1 || across)
                sOffset = 0;
            if (eOffset === -1 || across)
                eOffset = -1;
        }
        if (sItem === startItemIndex && sOffset === startOffset && eItem === endItemIndex
                && eOffset === endOffset)
            return;
        startItemIndex = sItem;
        startOffset = sOffset;
        endItemIndex = eItem;
        endOffset = eOffset;
        modified();
    }

    function __endMouseSelection() {
        isSelecting = false;
    }

    function __rowsInserted(first, last) {
        var count = last - first + 1;
        if (startItemIndex >= first)
            startItemIndex += count;
        if (endItemIndex >= first)
            endItemIndex += count;
        if (__anchorItemIndex >= first)
            __anchorItemIndex += count;
        modified();
    }

    function __rowsRemoved(first, last) {
        var count = last - first + 1;
        if (startItemIndex >= first && endItemIndex <= last) {
            deselect();
            return;
        }
        var anchorWasEnd = __anchorItemIndex === endItemIndex;
        // A removed start moves to the row after the removed block, at its beginning.
        if (startItemIndex > last) {
            startItemIndex -= count;
        } else if (startItemIndex >= first) {
            startItemIndex = first;
            startOffset = 0;
        }
        // A removed end moves back to the last row still selected, to its end: the next row was
        // never selected, and first may be past the model's end.
        if (endItemIndex > last) {
            endItemIndex -= count;
        } else if (endItemIndex >= first) {
            endItemIndex = first - 1;
            endOffset = -1;
        }
        if (__anchorItemIndex > last) {
            __anchorItemIndex -= count;
        } else if (__anchorItemIndex >= first) {
            __anchorItemIndex = anchorWasEnd ? endItemIndex : first;
            __anchorOffset = anchorWasEnd ? endOffset : 0;
        }
        modified();
    }
}
