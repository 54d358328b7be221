import QtQuick 2.15

// Stand-in for the verification-video recorder with exactly the members a page may use: a
// Rectangle root, and its two signals, which the tests emit as the recorder would.
Rectangle {
    signal videoAccepted(string url)
    signal gotoPreviousPage()
}
