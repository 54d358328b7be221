import QtQuick 2.15
import "../widgets"

// The framed, bold button of the classic dark registration screens.
BoldOutlineButton {
}
