import QtQuick 2.15

// The registration pages both company pagers hold, each in a state worth looking at, at full size.
Item {
    id: section
    width: grid.width
    height: grid.height

    readonly property bool statesSet: {
        for (var i = 0; i < grid.children.length; ++i) {
            var frame = grid.children[i];
            if (frame.statesSet !== undefined && !frame.statesSet)
                return false;
        }
        return true;
    }

    Grid {
        id: grid
        columns: 4
        spacing: 16

        SignUpPageGalleryFrame {
            page: "UserSelfRegistrationEnterEmail"; caption: "E-mail page: long address, code"
            prepare: function (item, helper, find) {
                find("step1_email").text = "morgan.alexandra.featherstonehaugh@research.acme-example.com";
                find("step1_invitecode").text = "4711";
            }
        }
        SignUpPageGalleryFrame {
            page: "UserSelfRegistrationEnterEmail"; caption: "E-mail page: public domain refused"
            prepare: function (item, helper, find) {
                find("step1_email").text = "morgan@mail.example";
                find("step1_invitecode").text = "4711";
                helper.invalidEmailDomain = true;
            }
        }
        SignUpPageGalleryFrame {
            page: "UserSelfRegistrationEnterEmail"; caption: "E-mail page: forgotten password"
            prepare: function (item, helper, find) {
                item.forgotPasswordMode = true;
                find("step1_email").text = "morgan@acme.example";
            }
        }
        SignUpPageGalleryFrame {
            page: "UserNativeRegistrationEmailEnter"; caption: "Native e-mail page: ready"
            prepare: function (item, helper, find) {
                find("step1_email").text = "morgan@acme.example";
                find("step1_invitecode").text = "4711";
            }
        }
        SignUpPageGalleryFrame {
            page: "UserNativeRegistrationEmailEnter"; caption: "Native e-mail page: refused domain, empty code"
            prepare: function (item, helper, find) {
                find("step1_email").text = "morgan@mail.example";
                helper.invalidEmailDomain = true;
            }
        }
        SignUpPageGalleryFrame {
            page: "UserNativeRegistrationEmailEnter"; caption: "Native e-mail page: invite code help"
            prepare: function (item, helper, find) {
                find("emailEnterPanel").visible = false;
                find("inviteHelp").visible = true;
            }
        }
        SignUpPageGalleryFrame {
            page: "UserSelfRegistrationEnterPhone"; caption: "Phone page: number typed"
            prepare: function (item, helper, find) {
                find("phoneEntry").text = "555-0123-456";
            }
        }
        SignUpPageGalleryFrame {
            page: "UserNativeRegistrationPhoneEnter"; caption: "Native phone page: number typed"
            prepare: function (item, helper, find) { find("phoneEntry").text = "555-0123-456"; }
        }
        SignUpPageGalleryFrame {
            page: "UserNativeRegistrationPhoneEnter"; caption: "Native phone page: professional edition"
            professional: true
            prepare: function (item, helper, find) {
                find("countryCodeSelector").select("gb", "44");
                find("phoneEntry").text = "7700-900123";
            }
        }
        SignUpPageGalleryFrame {
            page: "UserSelfRegistrationSelectNetwork"; caption: "Network page: offer"
            prepare: function (item) { item.reset(); }
        }
        SignUpPageGalleryFrame {
            page: "UserSelfRegistrationSelectNetwork"; caption: "Network page: joining, markup in the name"
            prepare: function (item, helper, find) {
                helper.networkName = "<b>N</b><img src=x>";
                item.join();
            }
        }
        SignUpPageGalleryFrame {
            page: "UserNativeRegistrationNetworkSelect"; caption: "Native network page: offer"
        }
        SignUpPageGalleryFrame {
            page: "UserNativeRegistrationNetworkSelect"; caption: "Native network page: joining, long name"
            prepare: function (item, helper) {
                helper.networkName = "Acme Research and Development International";
                item.join();
            }
        }
        SignUpPageGalleryFrame {
            page: "UserSelfRegistrationAskVideoPermission"; caption: "Camera permission page"
        }
        SignUpPageGalleryFrame {
            page: "UserSelfRegistrationRecordVideo"; caption: "Identity video page"
        }
        SignUpPageGalleryFrame {
            page: "UserSelfRegistrationAskContactsPermission"; caption: "Contacts page: macOS, offered"
            os: "osx"
        }
        SignUpPageGalleryFrame {
            page: "UserSelfRegistrationAskContactsPermission"; caption: "Contacts page: Windows"
            os: "windows"
        }
        SignUpPageGalleryFrame {
            page: "UserNativeRegistrationContactsPermissions"; caption: "Native contacts page"
        }
    }
}
