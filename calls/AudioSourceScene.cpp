/*
 * Feeds queued audio packets into the input node of a Kalo scene. Init() builds scene and node and
 * starts the queue, whose callback pushes each packet into the current node; switchInput() swaps
 * the node for another device's while the scene stays, and Stop() tears both down. _lock guards
 * the handles shared by these calls and the callback, which drops packets while _inputNode is
 * null.
 */
#include "calls/AudioSourceScene.h"

#include "calls/KaloLockHolder.h"

#include <QDebug>

AudioSourceScene::AudioSourceScene()
    : _lock(KaloLockCreate())
    , _queue("AudioSourceScene", [this](KaloAVPacket *packet) {
        KaloLockHolder guard(_lock);
        if (_inputNode)
            KaloAVSourcePushPacket(_inputNode, packet);
    })
{ }

AudioSourceScene::~AudioSourceScene()
{
    // Stop() takes the lock itself, so the lock is destroyed after it.
    Stop();
    KaloLockDestroy(_lock);
}

void AudioSourceScene::Init(int sampleRate, int channels, int bitsPerSample)
{
    KaloLockHolder guard(_lock);
    // A scene left without input by a failed start goes as well, rather than leaking.
    if (_inputNode || _scene || _queue.isRunning())
        Stop();
    _scene = KaloSceneCreate();
    _inputNode = KaloAVAudioInCreate("default", sampleRate, channels, _blockSize);
    if (_scene && _inputNode) {
        KaloSceneAddNode(_scene, _inputNode);
        // The scene holds the node from here; the handle stays ours to use.
        KaloNodeRelease(_inputNode);
    } else if (_inputNode) {
        KaloNodeRelease(_inputNode);
        _inputNode = nullptr;
    }
    // switchInput() creates its node with the rate and channels kept here.
    _sampleRate = sampleRate;
    _channels = channels;
    _bitsPerSample = bitsPerSample;
    _queue.start();
}

void AudioSourceScene::Mute(bool mute)
{
    KaloLockHolder guard(_lock);
    if (!_inputNode)
        return;
    if (mute)
        KaloNodePause(_inputNode);
    else
        KaloNodeUnpause(_inputNode);
}

void AudioSourceScene::switchInput(const QString &name)
{
    qDebug() << "AudioSourceScene::switchInput" << name;
    KaloLockHolder guard(_lock);
    if (!_scene || !_inputNode)
        return;
    if (KaloSceneRemoveNode(_scene, _inputNode) != KALO_OK)
        qDebug() << "Couldn't remove node";
    // Every chosen device is named with the digit one appended.
    const QByteArray device = "PortAudio:" + name.toUtf8() + "1";
    // The name "Mic" gives "PortAudio:Mic1". On failure the handle stays null, so Mute() and
    // further switches return early until Init() builds a new scene.
    _inputNode = KaloAVAudioInCreate(device.constData(), _sampleRate, _channels, _blockSize);
    if (!_inputNode) {
        qDebug() << "Couldn't create source";
        return;
    }
    if (KaloSceneAddNode(_scene, _inputNode) != KALO_OK)
        qDebug() << "Couldn't add node";
    if (KaloNodeRelease(_inputNode) != KALO_OK)
        qDebug() << "Couldn't release node";
}

void AudioSourceScene::StartPublishing()
{
    _queue.startPublishing();
}

void AudioSourceScene::StopPublishing()
{
    _queue.stopPublishing();
}

bool AudioSourceScene::IsPublishing() const
{
    return _queue.isPublishing();
}

KaloNode *AudioSourceScene::InputNode() const
{
    // The lock covers only reading the handle. The caller gets no reference of its own, and
    // switchInput(), Init() or Stop() may replace the node afterwards.
    KaloLockHolder guard(_lock);
    return _inputNode;
}

void AudioSourceScene::Stop()
{
    _queue.stop();
    KaloLockHolder guard(_lock);
    if (_scene)
        KaloSceneDestroy(_scene);
    _scene = nullptr;
    _inputNode = nullptr;
}
