#pragma once
// The push graph's node base and scene. A scene's lock (recursive) guards its nodes, their links
// and their work; its thread ticks the timed nodes (camera, microphone, puller). Packets pass
// down synchronously, each node handing what it makes to its targets.

#include "platform/kalo/KaloMedia.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct KaloScene;

struct KaloNode
{
    explicit KaloNode(std::string nodeType)
        : type(std::move(nodeType))
    { }
    virtual ~KaloNode() = default;
    KaloNode(const KaloNode &) = delete;
    KaloNode &operator=(const KaloNode &) = delete;

    std::atomic<int> references { 1 };
    const std::string type;
    std::atomic<KaloScene *> scene { nullptr };
    KaloNode *input = nullptr;
    std::vector<KaloNode *> targets;
    bool paused = false;
    bool active = true; // sources: events 0 and 1 of KaloNodeRaiseEvent

    // Timed nodes: ticked at start + ticks × periodUs while in a scene.
    double periodUs = 0;
    int64_t ticks = 0;
    std::chrono::steady_clock::time_point start;

    virtual void tick() { }
    // The packet is the caller's; a node keeping it takes a reference.
    virtual void receive(KaloAVPacket *packet)
    {
        if (!paused)
            forward(packet);
    }
    virtual void receiveEvent(int event) { forwardEvent(event); }
    // A new picture for a puller, or NULL.
    virtual KaloAVPacket *pull() { return nullptr; }
    virtual int setProperty(const std::string &name, const void *value, size_t size);

    void forward(KaloAVPacket *packet);
    void forwardEvent(int event);
    void setPaused(bool pause);
};

// A camera: a timed source whose pictures are stamped with its tick, paused by its "mute"
// property. Where the pictures come from is the device's.
struct KaloCameraNode : KaloNode
{
    explicit KaloCameraNode(int fps);
    void tick() final;
    void receive(KaloAVPacket *) override { }
    int setProperty(const std::string &name, const void *value, size_t size) override;

protected:
    // The next picture (the caller's reference), or NULL when none is ready.
    virtual KaloAVPacket *nextPicture() = 0;
    // Called instead while paused or stopped: a device drops what it captured meanwhile.
    virtual void skipPicture() { }
};

struct KaloScene
{
    std::recursive_mutex mutex;
    std::condition_variable_any wake;
    std::vector<KaloNode *> nodes; // one reference each
    KaloNode *last = nullptr;
    // Nodes removed while a packet was on its way; released once it has passed.
    std::vector<KaloNode *> retired;
    int depth = 0;
    bool stopping = false;
    std::thread worker;
};

namespace kalo {

void retainNode(KaloNode *node);
void releaseNode(KaloNode *node);
// The lock that guards node: its scene's, or the one of nodes outside scenes.
std::unique_lock<std::recursive_mutex> lockNode(KaloNode *node);
void releaseRetired(KaloScene *scene);
// Runs work as one pass of packets through scene, under its lock; frees what the pass retired.
template <typename Work> void scenePass(KaloScene *scene, Work &&work)
{
    ++scene->depth;
    work();
    if (--scene->depth == 0)
        releaseRetired(scene);
}

// A converted or scaled copy of a picture; the same packet (one more reference) when nothing
// changes. NULL on a bad size.
KaloAVPacket *convertPicture(KaloAVPacket *source, int width, int height, int pixels);

} // namespace kalo
