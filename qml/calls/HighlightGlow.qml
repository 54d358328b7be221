import QtQuick 2.9
import QtGraphicalEffects 1.0

// The soft glow laid over a share border's line.
GaussianBlur {
    anchors.fill: source
    radius: 10
    samples: 16
}
