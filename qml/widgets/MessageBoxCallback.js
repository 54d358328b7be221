.pragma library
// Shared answer path of the message boxes.

// Script functions are called directly; native wrappers through their msgBoxCallback slot.
function answer(callback, index) {
    if (!callback)
        return;
    if (typeof callback === "function")
        callback(index);
    else if (typeof callback.msgBoxCallback === "function")
        callback.msgBoxCallback(index);
}

// A close that names no button (a host dismissing the box with "" or nothing) is reported as the
// box's cancel index, never as a value that a callback or an int slot would read as button 0.
function closingIndex(index, cancelIndex) {
    if (typeof index === "number" && isFinite(index) && Math.floor(index) === index)
        return index;
    return cancelIndex;
}
