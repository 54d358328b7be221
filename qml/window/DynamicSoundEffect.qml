import QtQuick 2.9
import QtMultimedia 5.8

// A sound that can be started again and again: each start plays a fresh effect from the beginning
// with the current source and loop count, and drops the effect of the previous start.
QtObject {
    id: root

    property string source
    property int loops: 1
    property var _soundEffectComponent: soundEffectComponent
    property var _soundEffect: undefined

    property Component soundEffectComponent: Component {
        SoundEffect {
            source: root.source
            loops: root.loops
        }
    }

    function play() {
        if (_soundEffect)
            _soundEffect.destroy();
        _soundEffect = _soundEffectComponent.createObject(root);
        _soundEffect.play();
    }

    function stop() {
        if (_soundEffect)
            _soundEffect.stop();
    }
}
