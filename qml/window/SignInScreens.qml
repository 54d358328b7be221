import QtQuick 2.9
import TovraLoginMode 1.0
import "../signin"
import "../registration"
import "../devices"
import "../contacts"

// The sign-in, registration, provisioning and recovery screens, one at a time. Each is created the
// first time it is asked for (get()) and kept; the window's feature roots switch between them.
Item {
    id: screens

    // The two sign-in screens are made at start: one of them is the first screen of most starts,
    // and a sign-in error is marked on them whichever was shown.
    Component.onCompleted: {
        loginScreen.get();
        loginScreenNG.get();
    }

    readonly property LazyItem registrationScreen: LazyItem {
        host: screens
        component: Component {
            UserSelfRegistration {
                objectName: "registrationScreen"
                anchors.fill: parent; visible: false
                onSwitchToSignIn: showLoginScreen(TovraLoginMode.LOGIN_NATIVE)
            }
        }
    }

    readonly property LazyItem registrationNativeScreen: LazyItem {
        host: screens
        component: Component {
            UserNativeRegistration {
                objectName: "registrationNativeScreen"
                anchors.fill: parent; visible: false
                onSwitchToSignIn: showLoginScreen(TovraLoginMode.LOGIN_NATIVE)
            }
        }
    }

    readonly property LazyItem messengerRegistrationScreen: LazyItem {
        host: screens
        component: Component {
            MessengerRegistration {
                objectName: "messengerRegistrationScreen"
                anchors.fill: parent; visible: false
                onSwitchToSignIn: showLoginScreen(TovraLoginMode.LOGIN_NATIVE)
            }
        }
    }

    readonly property LazyItem messengerRegistrationScreenNG: LazyItem {
        host: screens
        component: Component {
            MessengerRegistrationNG {
                objectName: "messengerRegistrationScreenNG"
                anchors.fill: parent; visible: false
                onSwitchToSplash: showSplashScreen()
            }
        }
    }

    readonly property LazyItem addThisDevice: LazyItem {
        host: screens
        component: Component {
            AddThisDevice {
                objectName: "addThisDevice"
                anchors.fill: parent; visible: false
                onNoDevices: scanRecoveryKey(key)
                onDisplayQRCode: addNewDeviceQRDisplay(key)
            }
        }
    }

    readonly property LazyItem addThisDeviceQRDisplay: LazyItem {
        host: screens
        component: Component {
            AddThisDeviceQRDisplay {
                objectName: "addThisDeviceQRDisplay"
                anchors.fill: parent; visible: false
                backBtnEnable: true
                onGoBack: addNewDevice(key)
            }
        }
    }

    readonly property LazyItem recoveryKeySave: LazyItem {
        host: screens
        component: Component {
            RecoveryKeySave {
                objectName: "recoveryKeySave"
                anchors.fill: parent; visible: false
                onContinueRegistration: sigSSOContinueRegisterNewUser()
                onContinueMigration: sigSSOLocalLogin()
            }
        }
    }

    readonly property LazyItem recoveryKeyScan: LazyItem {
        host: screens
        component: Component {
            RecoveryKeyScan {
                objectName: "recoveryKeyScan"
                anchors.fill: parent; visible: false
                backBtnEnable: true
                onGoBack: addNewDevice(key)
                onContinueRegistration: sigSSOContinueRegisterNewDevice(key)
            }
        }
    }

    readonly property LazyItem splashScreen: LazyItem {
        host: screens
        component: Component {
            Splash {
                objectName: "splashScreen"
                anchors.fill: parent; visible: false
                onSwitchToRegisterSSO: {
                    loginTaskService();
                    resetEverything();
                    showRegistrationSSOScreen();
                }
                onSwitchToRegisterNative: {
                    loginTaskService();
                    resetEverything();
                    showRegistrationScreen();
                }
                onSwitchToSignOn: {
                    loginTaskService();
                    resetEverything();
                    showLoginScreen(TovraLoginMode.LOGIN_NATIVE);
                }
                onSwitchToLoadConfig: {
                    loginTaskService();
                    resetEverything();
                    showBootStrapScreen(configFile);
                }
            }
        }
    }

    readonly property LazyItem loginScreen: LazyItem {
        host: screens
        component: Component {
            Login {
                objectName: "loginScreen"
                anchors.fill: parent; visible: false
                onSignIn: tovraWindow.signIn(email, password, code)
                onSwitchToRegisterNative: {
                    loginTaskService();
                    resetEverything();
                    showRegistrationScreen();
                }
                onSwitchToForgotPassword: {
                    loginTaskService();
                    showRegistrationScreen(true);
                }
                Component.onCompleted: console.log("loginScreen completed")
            }
        }
    }

    readonly property LazyItem loginScreenNG: LazyItem {
        host: screens
        component: Component {
            LoginNG {
                objectName: "loginScreenNG"
                anchors.fill: parent; visible: false
                onSignIn: tovraWindow.signIn(email, password, code)
                onContinueMigration: sigSSOMigrate(password)
                onSwitchToSplash: showSplashScreen()
                onSwitchToForgotPassword: {
                    loginTaskService();
                    showRegistrationScreen(true);
                }
                Component.onCompleted: console.log("loginScreenNG completed")
            }
        }
    }

    readonly property LazyItem loginScreenSSO: LazyItem {
        host: screens
        component: Component {
            LoginSSO {
                objectName: "loginScreenSSO"
                anchors.fill: parent; visible: false
                onSwitchToSplash: showSplashScreen()
            }
        }
    }

    readonly property LazyItem contactFinderScreen: LazyItem {
        host: screens
        component: Component {
            ContactFinder {
                objectName: "contactFinderScreen"
                anchors.fill: parent; visible: false
                onNoThanks: sigContactFinder(false)
                onFindContacts: sigContactFinder(true)
                Component.onCompleted: console.log("contactFinderScreen completed")
            }
        }
    }

    readonly property LazyItem resetAccountScreen: LazyItem {
        host: screens
        component: Component {
            ResetAccount {
                objectName: "resetAccountScreen"
                anchors.fill: parent; visible: false
                onGoBack: scanRecoveryKey(key)
                onConfirm: sigSSOResetAccount(tovraSettings.ssoNetworkId)
            }
        }
    }

    readonly property LazyItem migrationScreenSSO: LazyItem {
        host: screens
        component: Component {
            SSOMigration {
                objectName: "migrationScreenSSO"
                anchors.fill: parent; visible: false
                onContinueMigration: showLoginScreen(TovraLoginMode.LOGIN_SSO_MIGRATION)
                onContinueMigrationCachedPassword: sigSSOMigrate(password)
            }
        }
    }

    readonly property LazyItem bootStrapScreen: LazyItem {
        host: screens
        component: Component {
            BootStrap {
                objectName: "bootStrapScreen"
                anchors.fill: parent; visible: false
                onBackButtonClicked: showLoginScreen(TovraLoginMode.LOGIN_NATIVE)
            }
        }
    }

    readonly property LazyItem bootStrapScreenNG: LazyItem {
        host: screens
        component: Component {
            BootStrapNG {
                objectName: "bootStrapScreenNG"
                anchors.fill: parent; visible: false
                onSwitchToSplash: showSplashScreen()
            }
        }
    }

    // The screens created so far.
    function created() {
        var all = [bootStrapScreen, bootStrapScreenNG, registrationScreen, registrationNativeScreen,
                   messengerRegistrationScreen, messengerRegistrationScreenNG, splashScreen, loginScreen,
                   loginScreenNG, loginScreenSSO, contactFinderScreen, addThisDevice, addThisDeviceQRDisplay,
                   recoveryKeySave, recoveryKeyScan, resetAccountScreen, migrationScreenSSO];
        var made = [];
        for (var i = 0; i < all.length; ++i) {
            if (all[i].item !== null)
                made.push(all[i].item);
        }
        return made;
    }
}
