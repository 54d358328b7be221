#pragma once
// The microphone's media scene of a call: one audio input node, and a packet queue with its push
// thread "AudioSourceScene". Owned by the call's ConnectionManager, which calls it from the network
// poller thread (publishing) and from the session loop thread (mute, device switch); its own lock
// serialises the handles.

#include "calls/ScenePushQueue.h"
#include "platform/kalo/Kalo.h"

#include <QString>

class AudioSourceScene
{
public:
    AudioSourceScene();
    ~AudioSourceScene();
    AudioSourceScene(const AudioSourceScene &) = delete;
    AudioSourceScene &operator=(const AudioSourceScene &) = delete;

    // (Re)creates the scene with the default microphone and starts the push thread.
    void Init(int sampleRate, int channels, int bitsPerSample);
    // Pauses (true) or resumes the input node.
    void Mute(bool mute);
    // Replaces the input node by the microphone of that name (as Qt names it).
    void switchInput(const QString &name);
    void StartPublishing();
    // Also drops the queued packets.
    void StopPublishing();
    bool IsPublishing() const;
    KaloNode *InputNode() const;
    // Ends the push thread and destroys the scene; Init may follow.
    void Stop();

private:
    KaloLock *_lock;
    KaloScene *_scene = nullptr;
    KaloNode *_inputNode = nullptr;
    int _sampleRate = 0;
    int _channels = 0;
    int _blockSize = 512;
    int _bitsPerSample = 0;
    ScenePushQueue _queue;
};
