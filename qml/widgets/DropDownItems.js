.pragma library
// The drop-down lists' rows: [label, value, preselected, hidden] each.

function label(entry) {
    return entry[0] ? String(entry[0]) : "";
}

// The chosen row's value, or `none` while no row is chosen.
function valueAt(items, index, none) {
    if (!(index > -1))
        return none;
    var entry = items[index];
    if (typeof entry === "undefined")
        return none;
    return entry[1];
}

// An index past the end picks the first row.
function clampIndex(items, index) {
    return index > items.length ? 0 : index;
}

// The preselected row (the last one marked, -1 for none) and the widest label measured with
// `metrics`, at least `atLeast`, rounded up.
function scan(items, metrics, atLeast) {
    var selected = -1;
    var longest = atLeast;
    for (var i = 0; i < items.length; ++i) {
        var entry = items[i];
        if (entry[2] === true)
            selected = i;
        var w = metrics.boundingRect(label(entry)).width;
        if (w > longest)
            longest = w;
    }
    return { selected: selected, longest: Math.ceil(longest) };
}
