import QtQuick 2.9

// Stand-in for the incoming-call helper: whether a call is being announced.
QtObject {
    property bool callRinging: false
}
