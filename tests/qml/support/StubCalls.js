.pragma library
// The calls made on the stand-in components of later subsystems, for the main window's tests to
// read. The program's stand-ins are silent: the test environment serves recording copies of them
// (QmlTestEnvironment.cpp) that write here. Goes away with the last stand-in.

var log = [];

// Entries read "<objectName>.<function>", the object named by its host.
function record(item, name, args) {
    log.push({ call: (item.objectName !== "" ? item.objectName : "?") + "." + name, args: args });
}

function calls() {
    return log.map(function (e) { return e.call; });
}

function argsOf(index) {
    return log[index].args;
}

function clear() {
    log = [];
}
