import TovraTest 1.0

// Stand-in for the screen chooser's application windows, served as "image://appcapture/<i>";
// tests stage windows with names and handles and refresh.
CaptureProviderStandIn {
    providerId: "appcapture"
}
