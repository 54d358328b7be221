import QtQuick 2.9
import "../widgets"
import "../style.js" as TovraStyle

// The identity-video drawers' button: StandardButton in the verification colours, bold, semi-bold face.
VerificationButton {
}
