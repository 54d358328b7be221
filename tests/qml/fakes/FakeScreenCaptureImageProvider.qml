import TovraTest 1.0

// Stand-in for the screen chooser's desktop thumbnails, served as "image://screencapture/<i>";
// tests stage desktops and refresh.
CaptureProviderStandIn {
    providerId: "screencapture"
}
