import QtQuick 2.15
import Validators 1.0
import "../style.js" as TovraStyle
import "../widgets"

// The e-mail field of both registration e-mail pages. Every edit hides the public-domain warning
// before any new request is made; an address the validator refuses drops the mark at once, and
// `validated` tells the page of an acceptable one (also after an edit that leaves it acceptable,
// which re-arms the page's button after a submission).
StandardLineEdit {
    id: root

    property bool validEmail: false

    signal validated()

    width: TovraStyle.zoom(380)
    placeHolderText: qsTr("Email")
    color: "transparent"
    fontSize: TovraStyle.zoom(15)
    iconImgFileName: ""

    onTextChanged: userSelfProvisioningHelper.setInvalidEmail(false)
    onTextFieldFocusChanged: placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray
                                                                  : TovraStyle.lighterGray

    EmailValidator {
        id: loginEmailValidator
        objectName: "loginEmailValidator"
        email: root.text

        onValidChanged: {
            if (valid)
                root.validated();
            else {
                root.iconImgFileName = "";
                root.validEmail = false;
            }
        }
        onEmailChanged: {
            if (valid)
                root.validated();
        }
    }
}
