import TovraTest 1.0

// Stand-in for the native camera recorder: a real video filter with writable state and a log of
// the commands it receives (tests/qml/support/RecorderStandIn.h).
RecorderStandIn {
}
