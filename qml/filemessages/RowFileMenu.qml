import QtQuick 2.9

// A file bubble's menu on the file of its row: the row's cloud name, key and file name are read
// by name, as the bubble's other parts read them.
FileMessageMenu {
    objectName: "contextMenu"
    fileId: cloudFileName
    fileKey: filekey
    defaultName: fileName
}
