import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Layouts 1.0
import QtGraphicalEffects 1.0
import "../style.js" as TovraStyle
import "../widgets"

// The user menu's contacts drawer: starts conversations exactly as the new-conversation drawer.
CreateConvo {
    id: root

    editorTitle: qsTr("Contacts")
}
