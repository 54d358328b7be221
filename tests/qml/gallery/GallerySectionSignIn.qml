import QtQuick 2.15

// The sign-in screens, the newer ones included (the product shows only the classic ones), each in
// an edition and state worth looking at. Frames are at half size.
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
            screen: "Login"; caption: "Login: consumer edition, new user"
            messenger: true
        }
        SignInGalleryFrame {
            screen: "Login"; caption: "Login: company, known user, passcode, incorrect credentials"
            lastUser: "morgan.example"; password: "secret"
            prepare: function (item) {
                item.activateOTPInput(true);
                item.showCredentialError();
            }
        }
        SignInGalleryFrame {
            screen: "Login"; caption: "Login: database upgrade notice"
            lastUser: "morgan.example"; messenger: true
            prepare: function (item, dashboard) { dashboard.legacyUserMigrating = true; }
        }
        SignInGalleryFrame {
            screen: "LoginNG"; caption: "LoginNG: consumer edition, new user"
            nextGen: true; messenger: true; emailMode: true
        }
        SignInGalleryFrame {
            screen: "LoginNG"; caption: "LoginNG: known user signing in, incorrect credentials"
            nextGen: true; lastUser: "morgan.example"; password: "secret"
            prepare: function (item, dashboard) {
                item.showCredentialError();
                dashboard.loginAnimation = true;
            }
        }
        SignInGalleryFrame {
            screen: "LoginNG"; caption: "LoginNG: single-sign-on migration"
            nextGen: true; lastUser: "morgan.example"
            prepare: function (item) {
                item.loginMode = 3;
                item.reset();
            }
        }
        SignInGalleryFrame {
            screen: "LoginNG"; caption: "LoginNG: single sign-on expired, passcode"
            nextGen: true; lastUser: "morgan.example"; sso: true
            prepare: function (item) {
                item.loginMode = 2;
                item.reset();
                item.activateOTPInput(true);
            }
        }
        SignInGalleryFrame {
            screen: "Splash"; caption: "Splash: consumer edition"
            nextGen: true; messenger: true
        }
        SignInGalleryFrame {
            screen: "Splash"; caption: "Splash: professional edition"
            nextGen: true; professional: true
        }
        SignInGalleryFrame {
            screen: "Splash"; caption: "Splash: enterprise edition, help card"
            nextGen: true; enterprise: true
            prepare: function (item, dashboard, find) {
                find("navPanel").visible = false;
                find("configHelp").visible = true;
            }
        }
        SignInGalleryFrame {
            screen: "LoginSSO"; caption: "LoginSSO: company ID typed"
            nextGen: true
            prepare: function (item, dashboard, find) {
                item.show();
                find("ssoCompanyId").text = "acme-corp";
            }
        }
        SignInGalleryFrame {
            screen: "LoginSSO"; caption: "LoginSSO: help"
            nextGen: true
            prepare: function (item, dashboard, find) {
                item.show();
                find("loginSSOPanel").visible = false;
                find("ssoHelp").visible = true;
            }
        }
        SignInGalleryFrame {
            screen: "SSOMigration"; caption: "SSOMigration"
            nextGen: true
            prepare: function (item) { item.show("kept"); }
        }
        SignInGalleryFrame {
            screen: "ResetAccount"; caption: "ResetAccount"
            nextGen: true
            prepare: function (item) { item.reset(); }
        }
        SignInGalleryFrame {
            screen: "ForgotPassword"; caption: "ForgotPassword (classic pager page)"
            backdrop: "#151515"
        }
        SignInGalleryFrame {
            screen: "ForgotPasswordNG"; caption: "ForgotPasswordNG (native pager page)"
            backdrop: "#2A2440"
            nextGen: true
            prepare: function (item) { item.reset(); }
        }
    }
}
