import QtQuick 2.15

// The consumer account screens and the configuration-file screens, each in a state worth looking
// at. Frames are at half size.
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
        columns: 3
        spacing: 16

        SignInGalleryFrame {
            folder: "registration"; screen: "MessengerRegistration"
            caption: "MessengerRegistration: empty"
            messenger: true
            prepare: function (item) { item.reset(); }
        }
        SignInGalleryFrame {
            folder: "registration"; screen: "MessengerRegistration"
            caption: "MessengerRegistration: filled, passwords shown"
            messenger: true
            prepare: function (item, dashboard, find) {
                item.reset();
                find("tovra_id").text = "NewUser1";
                find("inputPasswordCreate").text = "correct horse";
                find("inputPasswordCreate2").text = "correct horse";
                find("show1").text = "HIDE";
                find("inputPasswordCreate").editEchoMode = TextInput.Normal;
            }
        }
        SignInGalleryFrame {
            folder: "registration"; screen: "MessengerRegistration"
            caption: "MessengerRegistration: creating the account"
            messenger: true
            prepare: function (item, dashboard, find) {
                item.reset();
                find("tovra_id").text = "NewUser1";
                find("inputPasswordCreate").text = "abc";
                find("inputPasswordCreate2").text = "abc";
                find("inputPasswordCreate").text = "abcd";
                find("inputPasswordCreate2").text = "abcd";
                item.submit();
            }
        }
        SignInGalleryFrame {
            folder: "registration"; screen: "MessengerRegistrationNG"
            caption: "MessengerRegistrationNG: short password"
            nextGen: true; messenger: true
            prepare: function (item, dashboard, find) {
                item.reset();
                find("tovra_id").text = "anna";
                find("inputPasswordCreate").text = "abc";
            }
        }
        SignInGalleryFrame {
            folder: "registration"; screen: "MessengerRegistrationNG"
            caption: "MessengerRegistrationNG: ready to sign up"
            nextGen: true; messenger: true
            prepare: function (item, dashboard, find) {
                item.reset();
                find("tovra_id").text = "NewUser1";
                find("inputPasswordCreate").text = "abcd";
                find("inputPasswordCreate2").text = "abcd";
            }
        }
        SignInGalleryFrame {
            folder: "registration"; screen: "MessengerRegistrationNG"
            caption: "MessengerRegistrationNG: creating (company: no warning, no terms)"
            nextGen: true
            prepare: function (item, dashboard, find) {
                item.reset();
                find("tovra_id").text = "NewUser1";
                find("inputPasswordCreate").text = "abcd";
                find("inputPasswordCreate2").text = "abcd";
                item.submit();
            }
        }
        SignInGalleryFrame {
            folder: "devices"; screen: "BootStrap"
            caption: "BootStrap: no file yet"
            enterprise: true
            prepare: function (item) { item.reset(); }
        }
        SignInGalleryFrame {
            folder: "devices"; screen: "BootStrap"
            caption: "BootStrap: file chosen, incorrect credentials"
            enterprise: true
            prepare: function (item, dashboard, find) {
                item.fileName = "file:///home/morgan/Downloads/acme-network-configuration.tovra";
                find("inputPassPhrase").text = "secret";
                item.showCredentialError();
            }
        }
        SignInGalleryFrame {
            folder: "devices"; screen: "BootStrapNG"
            caption: "BootStrapNG: no file yet"
            nextGen: true; enterprise: true
            prepare: function (item) { item.reset(); }
        }
        SignInGalleryFrame {
            folder: "devices"; screen: "BootStrapNG"
            caption: "BootStrapNG: preset file, incorrect credentials"
            nextGen: true; enterprise: true
            prepare: function (item, dashboard, find) {
                item.configFileName = "file:///home/morgan/Downloads/acme-network-configuration.tovra";
                find("inputPassPhrase").text = "secret";
                item.showCredentialError();
            }
        }
    }
}
