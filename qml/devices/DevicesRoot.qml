import QtQuick 2.9

// Devices and recovery behind the window's root functions: configuration bootstrap, adding this
// device, the recovery key and the new-device banner.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function showBootStrapScreen(configFile) {
        if (tovraSettings.nextGenUI) {
            console.log("CONFIG FILE: " + configFile);
            bootStrapScreenNG.configFileName = configFile;
            tovraWindow.__currentScreen = bootStrapScreenNG;
        } else {
            tovraWindow.__currentScreen = bootStrapScreen;
        }
    }

    function sayNewDevice() {
        console.log("function sayNewDevice() called!!");
        messageView.bannerNewDevice2.show();
    }

    function saveRecoveryKey(qrCode, textCode, migrationFlag) {
        recoveryKeySave.show(qrCode, textCode, migrationFlag);
        tovraWindow.__currentScreen = recoveryKeySave;
    }

    function addNewDevice(devAuthKey) {
        addThisDevice.devAuthKey = devAuthKey;
        addThisDevice.show();
        tovraWindow.__currentScreen = addThisDevice;
    }

    function addNewDeviceQRDisplay(devAuthKey) {
        sigSSORequestDeviceInfo();
        addThisDeviceQRDisplay.devAuthKey = devAuthKey;
        addThisDeviceQRDisplay.show();
        tovraWindow.__currentScreen = addThisDeviceQRDisplay;
    }

    function scanRecoveryKey(devAuthKey) {
        recoveryKeyScan.devAuthKey = devAuthKey;
        recoveryKeyScan.show();
        tovraWindow.__currentScreen = recoveryKeyScan;
    }
}
