import QtQuick 2.9

// Devices and recovery behind the window's root functions: configuration bootstrap, adding this
// device, the recovery key and the new-device banner.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function showBootStrapScreen(configFile) {
        if (tovraSettings.nextGenUI) {
            console.log("CONFIG FILE: " + configFile);
            var ng = signInScreens.bootStrapScreenNG.get();
            ng.configFileName = configFile;
            tovraWindow.__currentScreen = ng;
        } else {
            tovraWindow.__currentScreen = signInScreens.bootStrapScreen.get();
        }
    }

    function sayNewDevice() {
        console.log("function sayNewDevice() called!!");
        windowRoot.mainView().bannerNewDevice2.show();
    }

    function saveRecoveryKey(qrCode, textCode, migrationFlag) {
        var save = signInScreens.recoveryKeySave.get();
        save.show(qrCode, textCode, migrationFlag);
        tovraWindow.__currentScreen = save;
    }

    function addNewDevice(devAuthKey) {
        var add = signInScreens.addThisDevice.get();
        add.devAuthKey = devAuthKey;
        add.show();
        tovraWindow.__currentScreen = add;
    }

    function addNewDeviceQRDisplay(devAuthKey) {
        sigSSORequestDeviceInfo();
        var qr = signInScreens.addThisDeviceQRDisplay.get();
        qr.devAuthKey = devAuthKey;
        qr.show();
        tovraWindow.__currentScreen = qr;
    }

    function scanRecoveryKey(devAuthKey) {
        var scan = signInScreens.recoveryKeyScan.get();
        scan.devAuthKey = devAuthKey;
        scan.show();
        tovraWindow.__currentScreen = scan;
    }
}
