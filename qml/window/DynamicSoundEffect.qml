import QtQuick 2.9

// A sound that can be started again and again: each start plays a fresh effect from the beginning
// with the current source and loop count, and drops the effect of the previous start. The effect
// is made from its own file on the first start, so that the multimedia module and its back ends
// load when a sound first plays rather than with the window.
QtObject {
    id: root

    property string source
    property int loops: 1
    property var _soundEffect: undefined
    property Component __effectComponent: null

    function play() {
        if (_soundEffect)
            _soundEffect.destroy();
        _soundEffect = undefined;
        if (__effectComponent === null)
            __effectComponent = Qt.createComponent("SoundEffectInstance.qml");
        var effect = __effectComponent.createObject(root);
        if (effect === null) {
            console.warn("DynamicSoundEffect: cannot play: " + __effectComponent.errorString());
            return;
        }
        effect.source = Qt.binding(function () { return root.source; });
        effect.loops = Qt.binding(function () { return root.loops; });
        _soundEffect = effect;
        effect.play();
    }

    function stop() {
        if (_soundEffect)
            _soundEffect.stop();
    }
}
