import QtQuick 2.15

// Every page of both company-registration pagers, as the pager shows it, at half size: the
// classic pager first, then the native one.
Item {
    id: section
    width: gridLoader.width
    height: gridLoader.height

    readonly property bool statesSet: {
        if (gridLoader.status !== Loader.Ready)
            return false;
        var grid = gridLoader.item;
        for (var i = 0; i < grid.children.length; ++i) {
            var frame = grid.children[i];
            if (frame.statesSet !== undefined && !frame.statesSet)
                return false;
        }
        return true;
    }

    Loader {
        id: gridLoader
        sourceComponent: gridComponent
    }

    Component {
        id: gridComponent

        Grid {
            columns: 4
            spacing: 16

            PagerGalleryFrame { pager: "UserSelfRegistration"; page: 0; caption: "Classic 0: e-mail and invite code" }
            PagerGalleryFrame { pager: "UserSelfRegistration"; page: 1; caption: "Classic 1: e-mail confirmation, long address"
                prepare: function (p, helper) { helper.email = "morgan.alexandra.lee-whitfield.operations@subsidiary.example-company.com"; }
            }
            PagerGalleryFrame { pager: "UserSelfRegistration"; page: 2; caption: "Classic 2: phone number" }
            PagerGalleryFrame { pager: "UserSelfRegistration"; page: 3; caption: "Classic 3: code, rejected"
                prepare: function (p, helper, find) {
                    helper.invalidSmsCode = true;
                    find("codeContainer", p.verifyPhonePage).confCode = "4821";
                }
            }
            PagerGalleryFrame { pager: "UserSelfRegistration"; page: 4; caption: "Classic 4: camera permission" }
                PagerGalleryFrame { pager: "UserSelfRegistration"; page: 6; caption: "Classic 6: password, matching"
                prepare: function (p, helper, find) {
                    find("inputPasswordCreate", p.passwordEntryPage).text = "correct horse";
                    find("inputPasswordCreate2", p.passwordEntryPage).text = "correct horse";
                }
            }
            PagerGalleryFrame { pager: "UserSelfRegistration"; page: 6; caption: "Classic 6: password, busy"
                prepare: function (p, helper, find) {
                    find("inputPasswordCreate", p.passwordEntryPage).text = "correct horse";
                    find("inputPasswordCreate2", p.passwordEntryPage).text = "correct horse";
                    p.passwordEntryPage.submit();
                }
            }
            PagerGalleryFrame { pager: "UserSelfRegistration"; page: 7; caption: "Classic 7: contacts" }
            PagerGalleryFrame { pager: "UserSelfRegistration"; page: 8; caption: "Classic 8: network" }
            PagerGalleryFrame { pager: "UserSelfRegistration"; forgotPassword: true; caption: "Classic: forgotten password" }
            PagerGalleryFrame { pager: "UserSelfRegistration"; page: 3; caption: "Classic 3: full code, no flag"
                prepare: function (p, helper, find) {
                    helper.flagImg = "";
                    find("codeContainer", p.verifyPhonePage).confCode = "482193";
                }
            }

            PagerGalleryFrame { pager: "UserNativeRegistration"; page: 0; caption: "Native 0: e-mail and invite code" }
            PagerGalleryFrame { pager: "UserNativeRegistration"; page: 1; caption: "Native 1: e-mail confirmation" }
            PagerGalleryFrame { pager: "UserNativeRegistration"; page: 2; caption: "Native 2: phone number" }
            PagerGalleryFrame { pager: "UserNativeRegistration"; page: 3; caption: "Native 3: code, rejected"
                prepare: function (p, helper, find) {
                    helper.invalidSmsCode = true;
                    find("codeContainer", p.verifyPhonePage).confCode = "4821";
                }
            }
            PagerGalleryFrame { pager: "UserNativeRegistration"; page: 4; caption: "Native 4: camera permission" }
            PagerGalleryFrame { pager: "UserNativeRegistration"; page: 6; caption: "Native 6: password, matching"
                prepare: function (p, helper, find) {
                    find("inputPasswordCreate", p.passwordEntryPage).text = "correct horse";
                    find("inputPasswordCreate2", p.passwordEntryPage).text = "correct horse";
                }
            }
            PagerGalleryFrame { pager: "UserNativeRegistration"; page: 6; caption: "Native 6: password, enterprise, short"
                enterprise: true; professional: true
                prepare: function (p, helper, find) { find("inputPasswordCreate", p.passwordEntryPage).text = "abc"; }
            }
            PagerGalleryFrame { pager: "UserNativeRegistration"; page: 7; caption: "Native 7: contacts" }
            PagerGalleryFrame { pager: "UserNativeRegistration"; page: 8; caption: "Native 8: network" }
            PagerGalleryFrame { pager: "UserNativeRegistration"; forgotPassword: true; caption: "Native: forgotten password" }
            PagerGalleryFrame { pager: "UserNativeRegistration"; page: 3; caption: "Native 3: full code"
                prepare: function (p, helper, find) { find("codeContainer", p.verifyPhonePage).confCode = "482193"; }
            }
        }
    }
}
