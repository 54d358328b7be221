#include "calls/AudioSourceScene.h"

#include <QDebug>

namespace {

// Holds a Kalo lock for a scope; the locks are recursive.
class Locker
{
public:
    explicit Locker(KaloLock *lock)
        : m_lock(lock)
    {
        KaloLockEnter(m_lock);
    }
    ~Locker() { KaloLockLeave(m_lock); }
    Locker(const Locker &) = delete;
    Locker &operator=(const Locker &) = delete;

private:
    KaloLock *m_lock;
};

} // namespace

AudioSourceScene::AudioSourceScene()
    : _lock(KaloLockCreate())
    , _publishLock(KaloLockCreate())
    , _queueLock(KaloLockCreate())
    , _queueCondition(KaloConditionCreate())
{ }

AudioSourceScene::~AudioSourceScene()
{
    Stop();
    if (_pushThread)
        KaloThreadDetach(_pushThread);
    for (KaloAVPacket *packet : _packets)
        KaloAVPacketRelease(packet);
    _packets.clear();
    KaloConditionDestroy(_queueCondition);
    KaloLockDestroy(_queueLock);
    KaloLockDestroy(_publishLock);
    KaloLockDestroy(_lock);
}

void AudioSourceScene::Init(int sampleRate, int channels, int bitsPerSample)
{
    Locker guard(_lock);
    // A scene left without input by a failed start goes as well, rather than leaking.
    if (_inputNode || _scene || _pushThread)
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
    _sampleRate = sampleRate;
    _channels = channels;
    _bitsPerSample = bitsPerSample;
    Locker queue(_queueLock);
    _stopped = false;
    _pushThread = KaloThreadCreate(&AudioSourceScene::pushLoop, this, 0, "AudioSourceScene");
    if (!_pushThread)
        _stopped = true;
}

void AudioSourceScene::Mute(bool mute)
{
    Locker guard(_lock);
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
    Locker guard(_lock);
    if (!_scene || !_inputNode)
        return;
    if (KaloSceneRemoveNode(_scene, _inputNode) != KALO_OK)
        qDebug() << "Couldn't remove node";
    // Every chosen device is named with the digit one appended.
    const QByteArray device = "PortAudio:" + name.toUtf8() + "1";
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
    Locker guard(_publishLock);
    _publishing = true;
}

void AudioSourceScene::StopPublishing()
{
    Locker guard(_publishLock);
    _publishing = false;
    Locker queue(_queueLock);
    for (KaloAVPacket *packet : _packets)
        KaloAVPacketRelease(packet);
    _packets.clear();
    KaloConditionWakeOne(_queueCondition);
}

bool AudioSourceScene::IsPublishing() const
{
    Locker guard(_publishLock);
    return _publishing;
}

KaloNode *AudioSourceScene::InputNode() const
{
    Locker guard(_lock);
    return _inputNode;
}

void AudioSourceScene::Stop()
{
    KaloThread *thread = nullptr;
    {
        Locker queue(_queueLock);
        if (_pushThread) {
            _stopped = true;
            KaloConditionWakeOne(_queueCondition);
            thread = _pushThread;
            _pushThread = nullptr;
        }
    }
    if (thread)
        KaloThreadJoin(thread);
    Locker guard(_lock);
    if (_scene)
        KaloSceneDestroy(_scene);
    _scene = nullptr;
    _inputNode = nullptr;
}

void AudioSourceScene::pushLoop(void *argument)
{
    auto *self = static_cast<AudioSourceScene *>(argument);
    for (;;) {
        KaloLockEnter(self->_queueLock);
        while (self->_packets.empty() && !self->_stopped)
            KaloConditionWait(self->_queueCondition, self->_queueLock, -1);
        if (self->_stopped) {
            KaloLockLeave(self->_queueLock);
            return;
        }
        KaloAVPacket *packet = self->_packets.front();
        self->_packets.pop_front();
        KaloLockLeave(self->_queueLock);
        {
            Locker guard(self->_lock);
            if (self->_inputNode)
                KaloAVSourcePushPacket(self->_inputNode, packet);
        }
        KaloAVPacketRelease(packet);
    }
}
