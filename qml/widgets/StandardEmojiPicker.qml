import QtQuick 2.9
import QtQuick.Controls 2.2
import com.tovra.widgets 1.0
import "../style.js" as TovraStyle

// Pop-up grid of 54 emoji for the entry bars. Reports a pick through emojiClicked and stays open;
// hides itself on a press outside itself and its controller (the button that toggles it).
TransientItem {
    id: root

    signal emojiClicked(string symbol)

    width: TovraStyle.zoom(203)
    height: TovraStyle.zoom(220)
    visible: false

    // Beneath everything: takes the wheel turns and presses nothing above takes, so they never
    // reach the view under the picker.
    MouseArea {
        anchors.fill: parent
        onWheel: wheel.accepted = true
    }

    Rectangle {
        id: shadow
        anchors.fill: parent
        radius: 4
        color: "#bbb"

        Rectangle {
            id: outer
            width: shadow.width - TovraStyle.zoom(2)
            height: shadow.height - TovraStyle.zoom(3)
            anchors.top: shadow.top
            anchors.topMargin: TovraStyle.zoom(1)
            anchors.left: parent.left
            anchors.leftMargin: TovraStyle.zoom(1)
            radius: TovraStyle.zoom(4)
            color: "white"

            Rectangle {
                id: inner
                anchors.fill: outer
                anchors.topMargin: TovraStyle.zoom(5)
                anchors.leftMargin: TovraStyle.zoom(5)
                anchors.rightMargin: 0
                anchors.bottomMargin: TovraStyle.zoom(5)
                radius: TovraStyle.zoom(4)
                color: "transparent"

                GridView {
                    id: gridView1
                    objectName: "emojiGrid"
                    anchors.fill: parent
                    anchors.bottomMargin: 0
                    clip: true
                    interactive: contentHeight > height
                    transformOrigin: Item.Center
                    cellWidth: TovraStyle.zoom(30)
                    cellHeight: TovraStyle.zoom(30)

                    model: ListModel {
                        id: emojiModel
                        objectName: "emojiModel"
                        // Six to a row, as the grid shows them: one code point each, no
                        // variation selector, so every glyph is a single colour emoji.
                        Component.onCompleted: {
                            var codePoints = [
                                0x1F44D, 0x1F601, 0x1F602, 0x1F603, 0x1F604, 0x1F605,
                                0x1F606, 0x1F607, 0x1F609, 0x1F60A, 0x1F60B, 0x1F60C,
                                0x1F60D, 0x1F618, 0x1F61A, 0x1F61C, 0x1F61D, 0x1F60E,
                                0x1F60F, 0x1F636, 0x1F610, 0x1F612, 0x1F633, 0x1F61E,
                                0x1F620, 0x1F621, 0x1F614, 0x1F623, 0x1F616, 0x1F62B,
                                0x1F629, 0x1F624, 0x1F631, 0x1F628, 0x1F630, 0x1F622,
                                0x1F625, 0x1F62A, 0x1F613, 0x1F62D, 0x1F635, 0x1F632,
                                0x1F637, 0x1F378, 0x1F369, 0x1F4A4, 0x1F4A9, 0x1F608,
                                0x1F47F, 0x1F479, 0x1F47A, 0x1F480, 0x1F47B, 0x1F47D
                            ];
                            for (var i = 0; i < codePoints.length; ++i)
                                append({ symbol: String.fromCodePoint(codePoints[i]) });
                        }
                    }

                    delegate: Rectangle {
                        required property string symbol

                        width: TovraStyle.zoom(30)
                        height: TovraStyle.zoom(30)

                        Text {
                            id: emo
                            objectName: "emojiGlyph"
                            anchors.centerIn: parent
                            text: symbol
                            font.pointSize: TovraStyle.fontSize(20)
                            // Named, because the default font's fallback reaches a monochrome
                            // face with outline emoji before the colour one.
                            font.family: "Noto Color Emoji"
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter

                            // Only the glyph's own box reports; a release ends the pick even off
                            // the glyph, while a press the grid takes over to flick reports nothing.
                            MouseArea {
                                anchors.fill: parent
                                onPressed: emo.scale = 0.75
                                onReleased: {
                                    emo.scale = 1;
                                    root.emojiClicked(symbol);
                                }
                                // The grid took the press to flick: no release will come.
                                onCanceled: emo.scale = 1
                            }
                        }
                    }

                    ScrollBar.vertical: ScrollBar {
                        id: control
                        objectName: "emojiScrollBar"
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        active: true
                        visible: gridView1.contentHeight > gridView1.height
                        orientation: Qt.Vertical
                        implicitWidth: TovraStyle.zoom(16)

                        contentItem: Rectangle {
                            anchors.left: control.left
                            anchors.leftMargin: TovraStyle.zoom(6)
                            anchors.right: control.right
                            anchors.rightMargin: TovraStyle.zoom(5)
                            implicitWidth: TovraStyle.zoom(5)
                            radius: TovraStyle.zoom(3)
                            color: TovraStyle.middleGray
                        }
                    }
                }
            }
        }
    }
}
